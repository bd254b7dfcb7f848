// The lines of a string list, and a value with the elements of its array, as texts for comparing
// with an expected text in one assertion.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/Variants.h"

#include <QStringList>

namespace testsupport {

inline QStringList Texts(const TStrings* s)
{
    QStringList out;
    for (int i = 0; i < s->Count(); ++i)
        out << s->Strings(i);
    return out;
}

// "<Null>" for Null, the elements of an array as "[a|b]", other values as their text.
inline QString ValueText(const Variant& V)
{
    if (!V.IsArray())
        return V.IsNull() ? QStringLiteral("<Null>") : VarToStr(V);
    QStringList items;
    for (int i = V.ArrayLowBound(); i <= V.ArrayHighBound(); ++i)
        items << ValueText(V.GetElement(i));
    return u'[' + items.join(u'|') + u']';
}

}  // namespace testsupport
