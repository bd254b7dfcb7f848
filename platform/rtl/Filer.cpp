/*
 * Reads and writes component trees in a tagged, little-endian binary stream, and converts between
 * double and an 80-bit extended layout. TWriter walks a root component, writing each component's
 * header, its stored published properties (omitting values equal to an ancestor's or to declared
 * defaults), its self-defined properties and then its children; TReader parses the same layout,
 * creating or finding each component as it goes. The writer shares FRoot, FLookupRoot, FAncestor
 * and FPropPath across nested calls, and the reader shares FOwner, FParent, FComponentPath,
 * FPropName and the FLoaded, FCreated and FFixups lists. A top-level ReadComponent resets that
 * state, defers component references until the whole tree is read, then resolves them and calls
 * Loaded; if the read throws, it frees the components it created. ReadRootComponent and
 * WriteRootComponent add the four-byte signature in front of the root.
 */
#include "Filer.h"
#include "Guards.h"
#include "VarOrder.h"
#include "Variants.h"

#include <QtEndian>
#include <bit>
#include <cmath>

namespace {
// Four bytes written at the start of every root stream by WriteSignature and compared by
// ReadSignature; any mismatch is a format error.
const char kSignature[4] = {'T', 'P', 'F', '0'};

// True when every UTF-16 unit is below 128; an empty string counts as ASCII, so WriteString sends
// it as a zero-length vaString.
bool IsAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 128)
            return false;
    return true;
}

// True when a high surrogate is not followed by a low one, or a low surrogate appears on its own.
// A valid pair is stepped over as a unit. Such strings cannot pass through UTF-8 unchanged, so
// WriteString sends them as raw UTF-16.
bool HasLoneSurrogate(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}
}

// ---------------------------------------------------------------- TExtended80

TExtended80 TExtended80::FromDouble(double d)
{
    // Splits the double into sign, 11-bit exponent and 52-bit fraction. The extended value keeps a
    // 64-bit mantissa with an explicit integer bit in bytes 0-7, and the sign plus a 15-bit
    // exponent in bytes 8-9, both little-endian.
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    const bool sign = bits >> 63;
    const int exp = int((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
    uint64_t mant = 0;
    int e = 0;
    // Zero leaves exponent and mantissa at 0 but keeps the sign, so -0.0 stays negative.
    if (exp == 0 && frac == 0) {
        // zero
    } else if (exp == 0x7FF) {
        // Infinity and NaN take the all-ones exponent with the integer bit set; the fraction moves
        // to the top, so infinity has a zero fraction and NaN payload bits are kept.
        e = 0x7FFF;
        mant = (uint64_t(1) << 63) | (frac << 11);
    } else if (exp == 0) {
        // Subnormal double: normal in the wider exponent range.
        int p = 63 - __builtin_clzll(frac);
        // p is the index of the highest set fraction bit, and the value is 2^(p-1074) times a
        // mantissa normalised to bit 63. Example: the smallest subnormal has frac=1, p=0, e=15309
        // and mant=2^63, which is 2^63·2^(15309-16383-63) = 2^-1074.
        e = p - 1074 + 16383;
        mant = frac << (63 - p);
    } else {
        // Normal values only rebias the exponent from 1023 to 16383 and restore the implicit bit;
        // 1.0 gives e=16383 and mant=2^63.
        e = exp - 1023 + 16383;
        mant = (uint64_t(1) << 63) | (frac << 11);
    }
    TExtended80 x;
    qToLittleEndian<uint64_t>(mant, x.Bytes);
    qToLittleEndian<uint16_t>(uint16_t(e | (sign ? 0x8000 : 0)), x.Bytes + 8);
    return x;
}

double TExtended80::ToDouble() const
{
    // Reads the mantissa and the sign/exponent word back out of the ten bytes.
    uint64_t m = qFromLittleEndian<uint64_t>(Bytes);
    const uint16_t se = qFromLittleEndian<uint16_t>(Bytes + 8);
    const bool sign = se >> 15;
    const int e = se & 0x7FFF;
    const uint64_t signBit = sign ? uint64_t(1) << 63 : 0;
    auto make = [](uint64_t b) { double d; std::memcpy(&d, &b, 8); return d; };
    // The all-ones exponent is infinity when no bit below the integer bit is set, and NaN
    // otherwise.
    if (e == 0x7FFF) {
        const uint64_t f = (m << 1) >> 12;   // top fraction bits below the integer bit
        if ((m << 1) == 0)
            return make(signBit | (uint64_t(0x7FF) << 52));
        // f holds the top 52 fraction bits below the integer bit; bit 51 is set as the quiet bit,
        // so a signalling NaN comes back quiet.
        return make(signBit | (uint64_t(0x7FF) << 52) | (f ? f : 1) | (uint64_t(1) << 51));
    }
    // A zero mantissa gives a signed zero whatever the exponent.
    if (m == 0)
        return make(signBit);
    // Exponent 0 is treated as 1, as in IEEE denormals. The loop then normalises any mantissa
    // whose bit 63 is clear, lowering E for each shift, so unnormal extended values also convert.
    int E = (e == 0 ? 1 : e) - 16383;
    while (!(m >> 63)) {
        m <<= 1;
        --E;
    }
    // value = m * 2^(E - 63), m normalised
    if (E > 1023)
        return make(signBit | (uint64_t(0x7FF) << 52));
    // A normal result drops 11 of the 64 mantissa bits to keep 53. Below 2^-1022 the result is
    // subnormal, and each step of E under -1022 drops one more bit; for example, E=-1030 gives a
    // shift of 19.
    int shift = 11;
    if (E < -1022)
        shift += -1022 - E;
    uint64_t mant;
    // From a shift of 66 upward the value is far below half the smallest subnormal, so the result
    // is zero.
    if (shift >= 66) {
        mant = 0;   // far below the smallest subnormal
    } else {
        // Rounds to nearest, ties to even, using 128-bit arithmetic so rem and half fit. Example:
        // m=2^63+2^10 with shift 11 gives mant=2^52 and rem equal to half; mant is even, so it
        // stays 2^52.
        const unsigned __int128 wide = (unsigned __int128)m << 2;   // two guard bits, shift+2
        const int s = shift + 2;
        mant = uint64_t(wide >> s);
        const unsigned __int128 rem = wide & (((unsigned __int128)1 << s) - 1);
        const unsigned __int128 half = (unsigned __int128)1 << (s - 1);
        if (rem > half || (rem == half && (mant & 1)))
            ++mant;
    }
    // Rounding can carry an all-ones 53-bit mantissa up to 2^53; halving it and raising E keeps 53
    // bits, and the result may then overflow to infinity.
    if (E >= -1022) {
        if (mant >> 53) {
            mant >>= 1;
            ++E;
            if (E > 1023)
                return make(signBit | (uint64_t(0x7FF) << 52));
        }
        // The mask drops the integer bit, which the double format leaves implicit.
        return make(signBit | (uint64_t(E + 1023) << 52) | (mant & ((uint64_t(1) << 52) - 1)));
    }
    // Subnormal (a carry into bit 52 gives the smallest normal, which the layout encodes).
    return make(signBit | mant);
}

bool TExtended80::IsDouble() const
{
    // True when converting to double and back reproduces the same ten bytes, so the value loses
    // nothing as a double. Every NaN counts as representable whatever its payload.
    const double d = ToDouble();
    if (std::isnan(d))
        return true;
    return FromDouble(d) == *this;
}

// ---------------------------------------------------------------- TWriter

namespace {

// Stream values are little-endian whatever the machine.
template <class T> void WriteLE(TWriter& W, T Value)
{
    // Writes exactly sizeof(T) bytes in little-endian order through Write.
    uint8_t buf[sizeof(T)];
    qToLittleEndian<T>(Value, buf);
    W.Write(buf, sizeof(T));
}

}  // namespace

void TWriter::WriteValue(TValueType Value)
{
    // Every value tag is a single byte.
    const uint8_t b = Value;
    Write(&b, 1);
}

void TWriter::WriteSignature()
{
    Write(kSignature, 4);
}

void TWriter::WriteStr(const QString& Value)
{
    // The limit is 255 UTF-8 bytes, not characters: 200 Cyrillic letters take 400 bytes and throw.
    // An empty string writes a lone zero byte, which ReadStr reads back as empty and which
    // WriteSet uses as its terminator.
    const QByteArray u = Value.toUtf8();
    if (u.size() > 255)
        throw EWriteError(QStringLiteral("Name too long: %s"), {Value.left(40)});
    const uint8_t n = uint8_t(u.size());
    Write(&n, 1);
    Write(u.constData(), n);
}

void TWriter::WritePrefix(TFilerFlags Flags, int ChildPos)
{
    // Empty flags write nothing, so a plain component starts directly with its class name;
    // ReadPrefix tells the two apart by the high nibble.
    if (Flags.Empty())
        return;
    // The prefix byte has the high nibble set and the flag bits below it; ReadPrefix keeps only
    // the low three bits.
    const uint8_t b = uint8_t(0xF0 | Flags.Bits());
    Write(&b, 1);
    // ChildPos follows as a tagged integer only when ffChildPos is set.
    if (Flags.Contains(ffChildPos))
        WriteInteger(ChildPos);
}

void TWriter::WriteInteger(int64_t Value)
{
    uint8_t buf[8];
    // Picks the smallest tag that holds the value: 100 gives vaInt8, 200 gives vaInt16, 70000
    // gives vaInt32 and 2^31 gives vaInt64. ReadInt64 accepts all four widths, while ReadInteger
    // rejects vaInt64.
    if (Value >= -128 && Value <= 127) {
        WriteValue(vaInt8);
        buf[0] = uint8_t(int8_t(Value));
        Write(buf, 1);
    } else if (Value >= -32768 && Value <= 32767) {
        WriteValue(vaInt16);
        WriteLE(*this, int16_t(Value));
    } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
        WriteValue(vaInt32);
        WriteLE(*this, int32_t(Value));
    } else {
        WriteValue(vaInt64);
        WriteLE(*this, int64_t(Value));
    }
}

void TWriter::WriteExtended(const TExtended80& Value)
{
    // An extended value is its tag followed by the raw ten bytes.
    WriteValue(vaExtended);
    Write(Value.Bytes, 10);
}

void TWriter::WriteFloat(double Value)
{
    WriteExtended(TExtended80::FromDouble(Value));
}

void TWriter::WriteSingle(float Value)
{
    WriteValue(vaSingle);
    // Stores the float's bit pattern, not a converted number.
    WriteLE(*this, std::bit_cast<uint32_t>(Value));
}

void TWriter::WriteDouble(double Value)
{
    WriteValue(vaDouble);
    // Stores the double's bit pattern, eight bytes.
    WriteLE(*this, std::bit_cast<uint64_t>(Value));
}

void TWriter::WriteCurrency(Currency Value)
{
    WriteValue(vaCurrency);
    // Writes the currency's raw 64-bit value.
    WriteLE(*this, Value.Value);
}

void TWriter::WriteDate(TDateTime Value)
{
    WriteValue(vaDate);
    // Writes the date as the eight-byte pattern of a double; ReadFloat reads vaDate with the same
    // layout as vaDouble.
    WriteLE(*this, std::bit_cast<uint64_t>(Value));
}

void TWriter::WriteString(const QString& Value)
{
    // ASCII text goes out as Latin-1 bytes, which equal its ASCII bytes: up to 255 bytes as
    // vaString with a one-byte length, longer as vaLString with a four-byte length. ReadString
    // decodes both as CP1251, which maps these bytes to the same characters.
    if (IsAscii(Value)) {
        const QByteArray a = Value.toLatin1();
        if (a.size() <= 255) {
            WriteValue(vaString);
            const uint8_t n = uint8_t(a.size());
            Write(&n, 1);
        } else {
            WriteValue(vaLString);
            WriteLE(*this, int32_t(a.size()));
        }
        Write(a.constData(), a.size());
    } else if (HasLoneSurrogate(Value)) {
        // Lone surrogates force the UTF-16 form.
        WriteWideString(Value);   // UTF-8 cannot carry it unchanged
    } else {
        // Any other non-ASCII text goes out as UTF-8 with a four-byte byte count.
        WriteUTF8Str(Value);
    }
}

void TWriter::WriteWideString(const QString& Value)
{
    WriteValue(vaWString);
    // The length counts UTF-16 units, so the body is twice as many bytes and a surrogate pair
    // counts 2.
    WriteLE(*this, int32_t(Value.size()));
    // The whole body is built little-endian in one buffer and written with a single call.
    QByteArray bytes(Value.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < Value.size(); ++i)
        qToLittleEndian<uint16_t>(Value[i].unicode(), bytes.data() + 2 * i);
    Write(bytes.constData(), bytes.size());
}

void TWriter::WriteUTF8Str(const QString& Value)
{
    const QByteArray u = Value.toUtf8();
    WriteValue(vaUTF8String);
    WriteLE(*this, int32_t(u.size()));
    Write(u.constData(), u.size());
}

void TWriter::WriteIdent(const QString& Ident)
{
    // The four reserved words are matched case-insensitively and become bare tags, and ReadIdent
    // returns them in fixed spelling, so "TRUE" reads back as "True". Any other identifier is
    // written as vaIdent plus WriteStr, which limits it to 255 UTF-8 bytes.
    if (Ident.compare(u"False", Qt::CaseInsensitive) == 0)
        WriteValue(vaFalse);
    else if (Ident.compare(u"True", Qt::CaseInsensitive) == 0)
        WriteValue(vaTrue);
    else if (Ident.compare(u"nil", Qt::CaseInsensitive) == 0)
        WriteValue(vaNil);
    else if (Ident.compare(u"Null", Qt::CaseInsensitive) == 0)
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteStr(Ident);
    }
}

void TWriter::WriteBoolean(bool Value)
{
    WriteValue(Value ? vaTrue : vaFalse);
}

void TWriter::WriteSet(const QStringList& Members)
{
    // A set is vaSet, its member names, then an empty name; a member name cannot be empty, because
    // ReadSet and SkipValue stop at the first empty one.
    WriteValue(vaSet);
    for (const QString& m : Members)
        WriteStr(m);
    WriteStr(QString());
}

void TWriter::WriteBinary(const QByteArray& Data)
{
    // Binary data carries a four-byte byte count.
    WriteValue(vaBinary);
    WriteLE(*this, int32_t(Data.size()));
    Write(Data.constData(), Data.size());
}

void TWriter::WriteNil() { WriteValue(vaNil); }
void TWriter::WriteNull() { WriteValue(vaNull); }
void TWriter::WriteListBegin() { WriteValue(vaList); }
// vaNull also closes property lists, child lists and collections, and EndOfList looks for it.
void TWriter::WriteListEnd() { WriteValue(vaNull); }

void TWriter::WritePropName(const QString& Name)
{
    // While WriteProperties walks class-kind sub-objects, FPropPath holds prefixes such as
    // "Font.", so a nested property goes out as one dotted name like "Font.Size"; ReadProperty
    // splits it at the dots.
    WriteStr(FPropPath + Name);
}

void TWriter::DefineProperty(const QString& Name, const TReaderProc&, const TWriterProc& WriteData, bool HasData)
{
    // The reader proc is ignored here. Nothing at all is written when HasData is false or no
    // writer is given.
    if (HasData && WriteData) {
        WritePropName(Name);
        WriteData(this);
    }
}

void TWriter::DefineBinaryProperty(const QString& Name, const TStreamProc&, const TStreamProc& WriteData, bool HasData)
{
    if (HasData && WriteData) {
        WritePropName(Name);
        // The callback writes into a scratch stream whose bytes become one vaBinary value; an
        // empty stream gives a zero-length value and skips the copy.
        TMemoryStream ms;
        WriteData(&ms);
        QByteArray data(qsizetype(ms.Size()), Qt::Uninitialized);
        if (!data.isEmpty())
            std::memcpy(data.data(), ms.Memory(), size_t(data.size()));
        WriteBinary(data);
    }
}

void TWriter::WriteRootComponent(TComponent* Root)
{
    // With no ancestor, every stored, writable, non-default property is written.
    WriteDescendent(Root, nullptr);
}

void TWriter::WriteDescendent(TComponent* Root, TComponent* Ancestor)
{
    // FRootAncestor stays fixed for the whole write and is used to find matching components by
    // name, while FAncestor changes per component and sub-object. FLookupRoot serves
    // ComponentRefName and MethodName.
    FRootAncestor = Ancestor;
    FAncestor = Ancestor;
    FRoot = Root;
    FLookupRoot = Root;
    WriteSignature();
    WriteComponent(Root);
}

void TWriter::WriteComponent(TComponent* Component)
{
    // Counts nested WriteComponent calls; past 1000 the write throws. The cleanup below undoes the
    // increment.
    if (++FDepth > 1000)
        throw EWriteError(QStringLiteral("Component tree too deep"));
    Component->FComponentState.Include(csWriting);
    TPersistent* savedAncestor = FAncestor;
    TComponent* ancestor = nullptr;
    // The root pairs with the root ancestor, and any other named component with the root
    // ancestor's component of the same name; unnamed components get no ancestor.
    if (Component == FRoot)
        ancestor = FRootAncestor;
    else if (FRootAncestor && !Component->Name().isEmpty())
        ancestor = FRootAncestor->FindComponent(Component->Name());
    // Restores FAncestor, clears csWriting and lowers the depth even when writing throws.
    auto cleanup = Finally([&] {
        FAncestor = savedAncestor;
        Component->FComponentState.Exclude(csWriting);
        --FDepth;
    });
    TFilerFlags flags;
    // ffInherited tells the reader to find an existing component by name in its owner instead of
    // creating one.
    if (ancestor)
        flags.Include(ffInherited);
    if (Component->ComponentState().Contains(csInline))
        flags.Include(ffInline);
    // ffChildPos is never included here, so no position integer follows the prefix.
    WritePrefix(flags, 0);
    WriteStr(Component->ClassName());
    WriteStr(Component->Name());
    // Set after the header so that WriteState and WriteProperties compare against this component's
    // own ancestor.
    FAncestor = ancestor;
    Component->WriteState(this);
}

void TWriter::WriteData(TComponent* Instance)
{
    // Layout: the property list and vaNull, then each child as a full component, then vaNull;
    // ReadData reads them in the same order.
    TPersistent* ancestor = FAncestor;
    WriteProperties(Instance);
    WriteListEnd();
    // With IgnoreChildren the child list stays empty, but its terminator is still written.
    if (!IgnoreChildren) {
        Instance->GetChildren(
            [this](TComponent* child) {
                // Children flagged as subcomponents are not written here as separate components.
                if (!child->IsSubComponent())
                    WriteComponent(child);
            },
            FRoot);
    }
    FAncestor = ancestor;
    WriteListEnd();
}

void TWriter::WriteProperties(TPersistent* Instance)
{
    // The ancestor counts only when one class inherits from the other; an unrelated ancestor is
    // dropped, and values are then judged against declared defaults.
    TPersistent* ancestor = FAncestor;
    if (ancestor && !Instance->ClassInfo().InheritsFrom(&ancestor->ClassInfo())
        && !ancestor->ClassInfo().InheritsFrom(&Instance->ClassInfo()))
        ancestor = nullptr;
    for (const TPropInfo* p : Instance->ClassInfo().Properties()) {
        if (!p->IsStored(Instance))
            continue;
        // A class-kind property is never a value of its own: its sub-object's properties are
        // written with a dotted prefix, a null sub-object is skipped, and the ancestor's matching
        // sub-object becomes FAncestor.
        if (p->Kind == pkClass) {
            TPersistent* sub = p->GetObj(Instance);
            if (!sub)
                continue;
            const QString savedPath = FPropPath;
            TPersistent* savedAncestor = FAncestor;
            FAncestor = ancestor ? p->GetObj(ancestor) : nullptr;
            FPropPath += p->Name + u'.';
            {
                // Path and ancestor are restored even if the nested write throws.
                auto cleanup = Finally([&] {
                    FPropPath = savedPath;
                    FAncestor = savedAncestor;
                });
                WriteProperties(sub);
            }
            continue;
        }
        // Properties with no getter of any kind are skipped.
        if (!p->GetOrd && !p->GetFloat && !p->GetCurr && !p->GetStr && !p->GetObj && !p->GetEvent && !p->GetVar)
            continue;
        // Read-only properties, and values IsDefaultValue calls default, are left out of the
        // stream.
        if (!p->Writable() || IsDefaultValue(Instance, p, ancestor))
            continue;
        WriteProperty(Instance, p);
    }
    // DefineProperties sees this instance's ancestor in FAncestor, and the value is set again
    // afterward for the caller.
    FAncestor = ancestor;
    Instance->DefineProperties(this);
    FAncestor = ancestor;
}

QString TWriter::ComponentRefName(TComponent* C) const
{
    // Null or unnamed components give an empty name, which callers write as nil. A component that
    // is the lookup root or is owned by it gives its bare name, for example "Button1"; one owned
    // elsewhere gives "Form2.Button1"; one with an unnamed owner gives its bare name.
    if (!C || C->Name().isEmpty())
        return QString();
    if (C == FLookupRoot || C->Owner() == FLookupRoot)
        return C->Name();
    if (C->Owner() && !C->Owner()->Name().isEmpty())
        return C->Owner()->Name() + u'.' + C->Name();
    return C->Name();
}

QString TWriter::MethodName(const TPropInfo* Prop, const std::any& Method, TComponent* Root)
{
    // Without an explicit root the lookup root is searched.
    if (!Root)
        Root = FLookupRoot;
    if (Root) {
        // Walks the root's class and its parents, returning the first method whose type equals the
        // event's type and which, bound to Root, EventSame reports equal to the handler.
        for (const TClassInfo* c = &Root->ClassInfo(); c; c = c->Parent)
            for (const TMethodInfo& m : c->OwnMethods)
                if (m.Type == Prop->EventType && Prop->EventSame(Method, m.Make(Root)))
                    return m.Name;
    }
    // The hook is consulted only when no method of the root matched.
    if (OnFindMethodName)
        return OnFindMethodName(this, Prop, Method);
    return QString();
}

bool TWriter::IsDefaultValue(TPersistent* Instance, const TPropInfo* P, TPersistent* A)
{
    // True means the property is omitted from the stream. With an ancestor the value is compared
    // to the ancestor's; without one, to a built-in or declared default.
    switch (P->Kind) {
    case pkInteger: case pkInt64: case pkEnum: case pkSet: case pkBoolean: {
        const int64_t v = P->GetOrd(Instance);
        if (A)
            return v == P->GetOrd(A);
        // Without a declared Default an ordinal is never default and is always written; with
        // Default 0, a value of 0 is omitted.
        return P->Default && *P->Default == v;
    }
    case pkFloat: case pkDate: {
        const double v = P->GetFloat(Instance);
        if (A) {
            const double a = P->GetFloat(A);
            // Two NaNs count as equal here, so a NaN that matches the ancestor is omitted.
            return v == a || (std::isnan(v) && std::isnan(a));
        }
        // Only positive zero is the default; -0.0 has its sign bit set and is written.
        return v == 0 && !std::signbit(v);
    }
    case pkCurrency: {
        const Currency v = P->GetCurr(Instance);
        // A currency default is given raw; without one, none is the default.
        return A ? v == P->GetCurr(A) : v.Value == P->Default.value_or(0);
    }
    case pkString: {
        const QString v = P->GetStr(Instance);
        // Without an ancestor, only the empty string is default.
        return A ? v == P->GetStr(A) : v.isEmpty();
    }
    case pkComponent: {
        TPersistent* v = P->GetObj(Instance);
        if (A) {
            auto* a = dynamic_cast<TComponent*>(P->GetObj(A));
            auto* c = dynamic_cast<TComponent*>(v);
            // Same object, or the same name relative to each root.
            if (v == a)
                return true;
            // Different objects still match when this value's reference name equals the ancestor
            // value's name case-insensitively and the ancestor value is the root ancestor or owned
            // by it, so both names point at the same place in their trees.
            return c && a && ComponentRefName(c).compare(a->Name(), Qt::CaseInsensitive) == 0
                && (a->Owner() == FRootAncestor || a == FRootAncestor);
        }
        // Without an ancestor, nil and references that cannot be named are default; the latter
        // would only produce nil anyway.
        return v == nullptr || ComponentRefName(static_cast<TComponent*>(v)).isEmpty();
    }
    case pkVariant: {
        const Variant v = P->GetVar(Instance);
        if (!A)
            return v.IsEmpty();
        const Variant a = P->GetVar(A);
        // Both the variant type and the value must match, so an Integer 1 and a Double 1 differ.
        return v.VarType() == a.VarType() && VarOrderEquals(v, a, {.Collation = vcOrdinal});
    }
    case pkCollection: {
        auto* c = static_cast<TCollection*>(P->GetObj(Instance));
        // A property with no collection object is always default.
        if (!c)
            return true;
        auto* a = A ? static_cast<TCollection*>(P->GetObj(A)) : nullptr;
        // Without an ancestor collection, only an empty collection is default.
        if (!a)
            return c->Count() == 0;
        // Equal when both write the same bytes.
        auto bytes = [this](TCollection* coll) {
            // The scratch writer shares root, lookup root and method lookup, so references and
            // events inside items render the same for both collections; its FAncestor is null.
            TMemoryStream ms;
            TWriter w(&ms);
            w.FRoot = FRoot;
            w.FLookupRoot = FLookupRoot;
            w.OnFindMethodName = OnFindMethodName;
            w.WriteCollection(coll);
            return QByteArray(static_cast<const char*>(ms.Memory()), qsizetype(ms.Size()));
        };
        return bytes(c) == bytes(a);
    }
    case pkEvent: {
        const std::any v = P->GetEvent(Instance);
        if (!P->EventAssigned(v))
            return !A || !P->EventAssigned(P->GetEvent(A));
        if (MethodName(P, v).isEmpty())
            return true;   // not a method of the root: nothing can name it
        if (A) {
            const std::any a = P->GetEvent(A);
            // The ancestor's handler is named within the root ancestor and this one within the
            // lookup root; equal names are omitted.
            return P->EventAssigned(a) && MethodName(P, a, FRootAncestor) == MethodName(P, v);
        }
        // An assigned, nameable handler with no ancestor is always written.
        return false;
    }
    case pkClass:
        // Class-kind properties are handled by WriteProperties before this is reached.
        return false;
    }
    return false;
}

void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo* P)
{
    // The property name comes first, then its value.
    WritePropName(P->Name);
    switch (P->Kind) {
    case pkInteger: case pkInt64:
        WriteInteger(P->GetOrd(Instance));
        break;
    case pkBoolean:
        WriteBoolean(P->GetOrd(Instance) != 0);
        break;
    case pkEnum: {
        const int64_t v = P->GetOrd(Instance);
        // An enum value without a name throws after the property name has already been written.
        const QString name = P->Enum->NameOf(v);
        if (name.isEmpty())
            throw EWriteError(QStringLiteral("Invalid value %d of property %s"), {v, P->Name});
        WriteIdent(name);
        break;
    }
    case pkSet: {
        // Each set bit i must have a name; bits 5 (binary 101) give the names of ordinals 0 and 2,
        // in ascending order.
        const uint64_t bits = uint64_t(P->GetOrd(Instance));
        QStringList members;
        for (int i = 0; i < 64; ++i)
            if (bits & (uint64_t(1) << i)) {
                const QString name = P->Enum->NameOf(i);
                if (name.isEmpty())
                    throw EWriteError(QStringLiteral("Invalid value %d of property %s"), {i, P->Name});
                members << name;
            }
        WriteSet(members);
        break;
    }
    case pkFloat:
        WriteFloat(P->GetFloat(Instance));
        break;
    case pkDate:
        WriteDate(P->GetFloat(Instance));
        break;
    case pkCurrency:
        WriteCurrency(P->GetCurr(Instance));
        break;
    case pkString:
        WriteString(P->GetStr(Instance));
        break;
    case pkComponent: {
        auto* c = dynamic_cast<TComponent*>(P->GetObj(Instance));
        const QString name = ComponentRefName(c);
        // A reference that cannot be named is written as nil.
        if (name.isEmpty())
            WriteNil();
        else
            WriteIdent(name);
        break;
    }
    case pkCollection: {
        TPersistent* saved = FAncestor;
        FAncestor = nullptr;   // items are written whole
        WriteCollection(static_cast<TCollection*>(P->GetObj(Instance)));
        FAncestor = saved;
        break;
    }
    case pkEvent: {
        const std::any v = P->GetEvent(Instance);
        // Assigned handlers are written by method name; IsDefaultValue omits those MethodName
        // cannot name, so WriteProperties never gets here with an empty name.
        if (P->EventAssigned(v))
            WriteIdent(MethodName(P, v));
        else
            WriteNil();
        break;
    }
    case pkVariant:
        WriteVariant(P->GetVar(Instance));
        break;
    case pkClass:
        // WriteProperties handles class-kind properties itself and never calls this for them.
        break;
    }
}

void TWriter::WriteVariant(const Variant& Value)
{
    switch (Value.VarType()) {
    case varEmpty: WriteNil(); break;
    case varNull: WriteNull(); break;
    case varShortInt: case varByte: case varSmallint: case varWord: case varInteger:
        WriteInteger(Value.AsInteger());
        break;
    // LongWord and Int64 variants always take eight bytes under vaInt64, so ReadVariant returns
    // both as Int64 variants.
    case varLongWord: case varInt64:
        WriteValue(vaInt64);
        WriteLE(*this, Value.AsInt64());
        break;
    // A Single variant keeps its four-byte form, while a Double goes out as an extended.
    case varSingle: WriteSingle(float(Value.AsDouble())); break;
    case varDouble: WriteFloat(Value.AsDouble()); break;
    case varCurrency: WriteCurrency(Value.AsCurrency()); break;
    case varDate: WriteDate(Value.AsDateTime()); break;
    case varBoolean: WriteBoolean(Value.AsBoolean()); break;
    // OleStr is forced to the wide form, so ReadVariant, which maps vaWString to OleStr, keeps the
    // type; other strings take WriteString's compact forms.
    case varOleStr: WriteWideString(Value.AsString()); break;
    case varString: case varUString: WriteString(Value.AsString()); break;
    default:
        // Any other variant type throws.
        throw EWriteError(QStringLiteral("Invalid property value"));
    }
}

void TWriter::WriteCollection(TCollection* Value)
{
    // Layout: vaCollection, then each item as vaList, its properties and vaNull, then a final
    // vaNull. A null collection writes an empty one. No item index is written, though the reader
    // accepts one.
    WriteValue(vaCollection);
    if (Value) {
        const QString savedPath = FPropPath;
        TPersistent* savedAncestor = FAncestor;
        // Item property names start without a prefix, and with no ancestor each item's values are
        // judged against declared defaults.
        FPropPath.clear();
        FAncestor = nullptr;
        auto cleanup = Finally([&] {
            FPropPath = savedPath;
            FAncestor = savedAncestor;
        });
        for (int i = 0; i < Value->Count(); ++i) {
            WriteListBegin();
            WriteProperties(Value->Items(i));
            WriteListEnd();
        }
    }
    WriteListEnd();
}

// ---------------------------------------------------------------- TReader

TReader::TReader(TStream* Stream) : TFiler(Stream) {}

TReader::~TReader() = default;

void TReader::Read(void* Buf, int64_t Count)
{
    // Every read goes through the stream's ReadBuffer.
    FStream->ReadBuffer(Buf, Count);
}

int64_t TReader::Remaining()
{
    // Bytes left in the stream; length fields are checked against it before any buffer is
    // allocated.
    return FStream->Size() - FStream->Position();
}

void TReader::PropValueError()
{
    throw EReadError(QStringLiteral("Invalid property value"));
}

void TReader::FormatError()
{
    throw EReadError(QStringLiteral("Invalid stream format"));
}

void TReader::EnterNesting()
{
    // The counter is lowered again before throwing, so it stays balanced with the LeaveNesting
    // calls made as outer frames unwind.
    if (++FDepth > MaxDepth) {
        --FDepth;
        FormatError();
    }
}

void TReader::ReadSignature()
{
    char sig[4];
    Read(sig, 4);
    // Any difference in the four bytes is a format error.
    if (std::memcmp(sig, kSignature, 4) != 0)
        FormatError();
}

TValueType TReader::ReadValue()
{
    uint8_t b;
    Read(&b, 1);
    // Bytes above vaLastValueType are rejected as invalid values.
    if (b > vaLastValueType)
        PropValueError();
    return TValueType(b);
}

TValueType TReader::NextValue()
{
    // A peek: reads the tag, then steps back one byte. Invalid tags throw just as in ReadValue.
    const TValueType v = ReadValue();
    FStream->Seek(-1, soCurrent);
    return v;
}

void TReader::CheckValue(TValueType Value)
{
    // On a mismatch the stream steps back and skips the whole unexpected value before throwing, so
    // the position ends past it.
    if (ReadValue() != Value) {
        FStream->Seek(-1, soCurrent);
        SkipValue();
        PropValueError();
    }
}

bool TReader::EndOfList()
{
    // A raw peek: a component list may go on with a prefix byte that is no value tag.
    uint8_t b;
    Read(&b, 1);
    FStream->Seek(-1, soCurrent);
    return b == vaNull;
}

void TReader::ReadListBegin() { CheckValue(vaList); }
void TReader::ReadListEnd() { CheckValue(vaNull); }

QString TReader::ReadStr()
{
    uint8_t n;
    Read(&n, 1);
    // The one-byte length allows up to 255 bytes, decoded as UTF-8.
    QByteArray b(n, Qt::Uninitialized);
    Read(b.data(), n);
    return QString::fromUtf8(b);
}

void TReader::ReadPrefix(TFilerFlags& Flags, int& ChildPos)
{
    // Reset first, so a missing prefix yields empty flags and position 0.
    Flags = TFilerFlags();
    ChildPos = 0;
    uint8_t b;
    Read(&b, 1);
    // A byte with the high nibble all ones is a prefix; any other byte begins the class name and
    // is pushed back.
    if ((b & 0xF0) == 0xF0) {
        // Only the low three bits become flags.
        Flags = TFilerFlags::FromBits(b & 0x07);
        if (Flags.Contains(ffChildPos))
            ChildPos = ReadInteger();
    } else {
        FStream->Seek(-1, soCurrent);
    }
}

int64_t TReader::ReadInt64()
{
    uint8_t buf[8];
    // Each width is sign-extended to 64 bits.
    switch (ReadValue()) {
    case vaInt8: Read(buf, 1); return int8_t(buf[0]);
    case vaInt16: Read(buf, 2); return qFromLittleEndian<int16_t>(buf);
    case vaInt32: Read(buf, 4); return qFromLittleEndian<int32_t>(buf);
    case vaInt64: Read(buf, 8); return qFromLittleEndian<int64_t>(buf);
    default:
        PropValueError();
    }
}

int32_t TReader::ReadInteger()
{
    // vaInt64 is rejected even when the value would fit; the other widths always fit in 32 bits.
    if (NextValue() == vaInt64)
        PropValueError();
    return int32_t(ReadInt64());
}

TExtended80 TReader::ReadExtended()
{
    // Other numeric forms are read through ReadFloat and widened with FromDouble.
    if (NextValue() != vaExtended)
        return TExtended80::FromDouble(ReadFloat());
    ReadValue();
    TExtended80 x;
    Read(x.Bytes, 10);
    return x;
}

double TReader::ReadFloat()
{
    uint8_t buf[10];
    switch (NextValue()) {
    case vaExtended: {
        ReadValue();
        TExtended80 x;
        Read(x.Bytes, 10);
        return x.ToDouble();
    }
    case vaSingle:
        return ReadSingle();
    case vaDouble: case vaDate: {
        ReadValue();
        Read(buf, 8);
        const uint64_t bits = qFromLittleEndian<uint64_t>(buf);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    case vaCurrency:
        // Currency values are converted to double.
        return ReadCurrency().ToDouble();
    case vaInt8: case vaInt16: case vaInt32: case vaInt64:
        // Integers become doubles, so int64 values beyond 2^53 may round.
        return double(ReadInt64());
    default:
        // The tag is consumed before the error is thrown.
        ReadValue();
        PropValueError();
    }
}

float TReader::ReadSingle()
{
    const TValueType t = NextValue();
    // Any non-single form is read as a double and then narrowed.
    if (t != vaSingle)
        return float(ReadFloat());
    ReadValue();
    uint8_t buf[4];
    Read(buf, 4);
    const uint32_t bits = qFromLittleEndian<uint32_t>(buf);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

Currency TReader::ReadCurrency()
{
    // Other numeric forms go through ReadFloat; if Currency::FromDouble throws, the error becomes
    // a property-value error.
    if (NextValue() != vaCurrency) {
        const double d = ReadFloat();
        try {
            return Currency::FromDouble(d);
        } catch (const Exception&) {
            PropValueError();
        }
    }
    ReadValue();
    uint8_t buf[8];
    Read(buf, 8);
    return Currency::FromRaw(qFromLittleEndian<int64_t>(buf));
}

TDateTime TReader::ReadDate()
{
    // A date accepts any form ReadFloat does, including plain doubles and integers.
    return ReadFloat();
}

QString TReader::ReadWideChars(int64_t len)
{
    // Negative counts, or counts larger than what remains, throw before any allocation; len comes
    // from an int32, so doubling it cannot overflow.
    if (len < 0 || len * 2 > Remaining())
        throw EReadError(QStringLiteral("Stream read error"));
    QByteArray b(qsizetype(len * 2), Qt::Uninitialized);
    Read(b.data(), b.size());
    QString s(qsizetype(len), Qt::Uninitialized);
    for (qsizetype i = 0; i < len; ++i)
        s[i] = QChar(qFromLittleEndian<uint16_t>(b.constData() + 2 * i));
    return s;
}

QString TReader::ReadString()
{
    uint8_t buf[4];
    switch (ReadValue()) {
    // The short form has a one-byte length and is decoded as CP1251.
    case vaString: {
        Read(buf, 1);
        QByteArray b(buf[0], Qt::Uninitialized);
        Read(b.data(), b.size());
        return CP1251ToUnicode(b);
    }
    case vaLString: case vaUTF8String: {
        // Steps back and rereads the tag to learn which of the two forms arrived.
        FStream->Seek(-1, soCurrent);
        const TValueType t = ReadValue();
        Read(buf, 4);
        const int32_t len = qFromLittleEndian<int32_t>(buf);
        if (len < 0 || len > Remaining())
            throw EReadError(QStringLiteral("Stream read error"));
        QByteArray b(len, Qt::Uninitialized);
        Read(b.data(), len);
        return t == vaUTF8String ? QString::fromUtf8(b) : CP1251ToUnicode(b);
    }
    case vaWString:
        Read(buf, 4);
        // The count is in UTF-16 units.
        return ReadWideChars(qFromLittleEndian<int32_t>(buf));
    default:
        // Any other tag: the stream steps back, skips the whole value and then throws.
        FStream->Seek(-1, soCurrent);
        SkipValue();
        PropValueError();
    }
}

QString TReader::ReadIdent()
{
    switch (ReadValue()) {
    // The four reserved tags map back to fixed spellings.
    case vaIdent: return ReadStr();
    case vaFalse: return QStringLiteral("False");
    case vaTrue: return QStringLiteral("True");
    case vaNil: return QStringLiteral("nil");
    case vaNull: return QStringLiteral("Null");
    default:
        FStream->Seek(-1, soCurrent);
        SkipValue();
        PropValueError();
    }
}

bool TReader::ReadBoolean()
{
    switch (ReadValue()) {
    case vaTrue: return true;
    case vaFalse: return false;
    default:
        FStream->Seek(-1, soCurrent);
        SkipValue();
        PropValueError();
    }
}

QStringList TReader::ReadSet()
{
    // Reads member names until the first empty one.
    CheckValue(vaSet);
    QStringList members;
    for (;;) {
        const QString s = ReadStr();
        if (s.isEmpty())
            break;
        members << s;
    }
    return members;
}

Variant TReader::ReadVariant()
{
    switch (NextValue()) {
    case vaNil: ReadValue(); return Variant();
    case vaNull: ReadValue(); return Variant::Null();
    // The tag width picks the variant type, so Int8 and Int16 come back as ShortInt and Smallint,
    // and Int32 as Integer.
    case vaInt8: return Variant::FromShortInt(int8_t(ReadInteger()));
    case vaInt16: return Variant::FromSmallint(int16_t(ReadInteger()));
    case vaInt32: return Variant(int(ReadInteger()));
    case vaInt64: return Variant(static_cast<long long>(ReadInt64()));
    // Extended and double values both become Double variants.
    case vaExtended: case vaDouble: return Variant(ReadFloat());
    case vaSingle: return Variant::FromSingle(ReadSingle());
    case vaCurrency: return Variant(ReadCurrency());
    case vaDate: return Variant::FromDate(ReadDate());
    case vaFalse: case vaTrue: return Variant(ReadBoolean());
    case vaString: case vaLString: case vaUTF8String: return Variant::FromString(ReadString());
    // Wide strings come back as OleStr variants.
    case vaWString: return Variant::FromOleStr(ReadString());
    default:
        // NextValue consumed nothing, so SkipValue reads the whole unsupported value, such as a
        // list or identifier, before the error.
        SkipValue();
        PropValueError();
    }
}

QByteArray TReader::ReadBinary()
{
    CheckValue(vaBinary);
    uint8_t buf[4];
    Read(buf, 4);
    const int32_t len = qFromLittleEndian<int32_t>(buf);
    // The length is checked against what remains before allocating.
    if (len < 0 || len > Remaining())
        throw EReadError(QStringLiteral("Stream read error"));
    QByteArray b(len, Qt::Uninitialized);
    Read(b.data(), len);
    return b;
}

void TReader::SkipValue()
{
    // Skips n bytes; negative lengths or lengths past the end throw instead of seeking.
    auto skip = [this](int64_t n) {
        if (n < 0 || n > Remaining())
            throw EReadError(QStringLiteral("Stream read error"));
        FStream->Seek(n, soCurrent);
    };
    auto len32 = [this]() {
        uint8_t buf[4];
        Read(buf, 4);
        return int64_t(qFromLittleEndian<int32_t>(buf));
    };
    switch (ReadValue()) {
    case vaNull: case vaFalse: case vaTrue: case vaNil:
        break;
    case vaList:
        // Lists skip nested values up to their vaNull, within the nesting limit.
        EnterNesting();
        while (!EndOfList())
            SkipValue();
        ReadValue();
        LeaveNesting();
        break;
    case vaInt8: skip(1); break;
    case vaInt16: skip(2); break;
    case vaInt32: case vaSingle: skip(4); break;
    case vaInt64: case vaCurrency: case vaDate: case vaDouble: skip(8); break;
    case vaExtended: skip(10); break;
    // Strings and identifiers share the one-byte length form.
    case vaString: case vaIdent: {
        uint8_t n;
        Read(&n, 1);
        skip(n);
        break;
    }
    case vaLString: case vaBinary: case vaUTF8String: skip(len32()); break;
    // Wide strings store two bytes per counted unit.
    case vaWString: skip(len32() * 2); break;
    case vaSet:
        // A set ends at the first empty name.
        while (!ReadStr().isEmpty()) {}
        break;
    case vaCollection:
        EnterNesting();
        // Mirrors ReadCollection: each item has an optional integer, then vaList, then name/value
        // pairs up to vaNull; a final vaNull ends the collection.
        while (!EndOfList()) {
            const TValueType t = NextValue();
            if (t == vaInt8 || t == vaInt16 || t == vaInt32)
                ReadInteger();
            CheckValue(vaList);
            while (!EndOfList()) {
                ReadStr();
                SkipValue();
            }
            ReadValue();
        }
        ReadValue();
        LeaveNesting();
        break;
    }
}

void TReader::DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc&, bool)
{
    // Collects only while ReadProperty is gathering defined properties; each entry carries exactly
    // one of the two readers.
    if (FCollectingDefined)
        FDefined.push_back({Name, ReadData, nullptr});
}

void TReader::DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc&, bool)
{
    if (FCollectingDefined)
        FDefined.push_back({Name, nullptr, ReadData});
}

namespace {
// Per-thread count, so nested creation on one thread stays positive until the outermost one ends.
thread_local int gCreatingFromStream = 0;
}

bool CreatingFromStream()
{
    // True while CreateComponentOf is running a class factory on this thread.
    return gCreatingFromStream > 0;
}

// The handler may supply the instance; otherwise the class makes one, which the reader
// frees again if the read fails.
TComponent* TReader::CreateComponentOf(const QString& ClassName, TComponent* Owner)
{
    // ClassName is resolved before the handler runs, so an unknown class throws even if the
    // handler could supply an instance.
    TComponentClass cls = FindComponentClass(ClassName);
    TComponent* result = nullptr;
    // The handler may set result; instances it supplies are not recorded in FCreated and are never
    // freed by DiscardCreated.
    if (OnCreateComponent)
        OnCreateComponent(this, cls, result);
    if (!result) {
        // A class without a factory cannot be created.
        if (!cls->CreateComponent)
            throw EReadError(QStringLiteral("Cannot create an instance of %s"), {ClassName});
        {
            // The guard lowers the counter again even if the factory throws.
            struct Creating {
                Creating() { ++gCreatingFromStream; }
                ~Creating() { --gCreatingFromStream; }
            } creating;
            result = cls->CreateComponent(Owner);
        }
        // Recorded so that a failed read deletes it.
        FCreated.append(result);
    }
    return result;
}

void TReader::MarkReading(TComponent* Component, TFilerFlags Flags)
{
    // csLoading stays set until CallLoaded; csReading is cleared once the component's ReadState
    // returns.
    Component->FComponentState.Include(csLoading);
    Component->FComponentState.Include(csReading);
    if (Flags.Contains(ffInline))
        Component->FComponentState.Include(csInline);
}

TComponentClass TReader::FindComponentClass(const QString& ClassName)
{
    TComponentClass cls = nullptr;
    // The handler runs first; FindClass is the fallback, and any class not derived from TComponent
    // is rejected.
    if (OnFindComponentClass)
        OnFindComponentClass(this, ClassName, cls);
    if (!cls)
        cls = FindClass(ClassName);   // EClassNotFound
    if (!cls->InheritsFrom(&TComponent::StaticClassInfo()))
        throw EClassNotFound(QStringLiteral("Class %s not found"), {ClassName});
    return cls;
}

QString TReader::ErrorContext() const
{
    // Joins component and property path: "Button1" and "Font.Size" give "Button1.Font.Size".
    QString s = FComponentPath;
    if (!FPropName.isEmpty())
        s += (s.isEmpty() ? QString() : QStringLiteral(".")) + FPropName;
    return s;
}

// Puts where the error happened in front of the message, once.
void TReader::Decorate(Exception& e, const QString& where)
{
    if (Decorated(e))
        return;
    // With where "Button1.Caption", "Invalid property value" becomes "Error reading
    // Button1.Caption: Invalid property value", after "SourceName: " when a source name is set.
    e.SetMessage((SourceName.isEmpty() ? QString() : SourceName + QStringLiteral(": "))
                 + QStringLiteral("Error reading %1: ").arg(where) + e.Message());
    // FDecorated keeps the decorated text; the top-level ReadComponent clears it after rethrowing.
    FDecorated = e.Message();
}

void TReader::ReadProperty(TPersistent* Instance)
{
    const QString name = ReadStr();
    // FPropName is extended for error messages and restored on exit; inside a collection item it
    // reads like "Items[0].Caption".
    TRestoreGuard<QString> prop(FPropName, FPropName.isEmpty() ? name : FPropName + u'.' + name);
    // Marks where the value starts, just after the name, so a handled error can rewind and skip
    // only this value.
    const int64_t valuePos = FStream->Position();
    try {
        TPersistent* obj = Instance;
        // Walks dotted names: every segment but the last must be a class or collection property
        // with a non-null object, so "Font.Size" sets Size on the Font object.
        const QStringList parts = name.split(u'.');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const TPropInfo* p = obj->ClassInfo().FindProperty(parts[i]);
            if (!p)
                throw EReadError(QStringLiteral("Property %s does not exist"), {parts[i]});
            if (p->Kind != pkClass && p->Kind != pkCollection)
                PropValueError();
            obj = p->GetObj(obj);
            if (!obj)
                PropValueError();
        }
        const QString last = parts.last();
        // Properties the object defines itself come first.
        FDefined.clear();
        {
            // Collecting is switched on only while DefineProperties runs, and restored even if it
            // throws.
            TRestoreGuard<bool> collecting(FCollectingDefined, true);
            obj->DefineProperties(this);
        }
        // The list is moved out, so a defined reader that itself reads properties can reuse
        // FDefined.
        std::vector<DefinedProp> defined;
        defined.swap(FDefined);
        // The first case-insensitive match wins, so a defined property hides a published one of
        // the same name.
        for (const DefinedProp& d : defined) {
            if (d.Name.compare(last, Qt::CaseInsensitive) != 0)
                continue;
            if (d.Read) {
                d.Read(this);
            } else if (d.ReadBinary) {
                // Binary data is read as one vaBinary value and handed over in a memory stream
                // rewound to position 0.
                const QByteArray data = ReadBinary();
                TMemoryStream ms;
                ms.WriteBytes(data);
                ms.SetPosition(0);
                d.ReadBinary(&ms);
            } else {
                // An entry with neither reader has its value skipped.
                SkipValue();
            }
            return;
        }
        // Only then is a published property looked up; an unknown name throws.
        const TPropInfo* p = obj->ClassInfo().FindProperty(last);
        if (!p)
            throw EReadError(QStringLiteral("Property %s does not exist"), {last});
        ReadPropValue(obj, p);
    } catch (Exception& e) {
        // Errors already decorated pass through unchanged, so the innermost context stays in the
        // message.
        if (!Decorated(e)) {
            bool handled = false;
            // Only filer errors reach OnError. When handled, the stream rewinds to the value,
            // skips it whole and reading continues with the next property; every other exception
            // propagates.
            if (OnError && dynamic_cast<EFilerError*>(&e)) {
                OnError(this, e.Message(), handled);
                if (handled) {
                    FStream->SetPosition(valuePos);
                    SkipValue();
                    return;
                }
            }
            Decorate(e, ErrorContext());
        }
        throw;
    }
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo* P)
{
    // The value is skipped first, so the stream stays aligned if OnError chooses to continue.
    if (!P->Writable()) {
        SkipValue();
        throw EReadError(QStringLiteral("Property %s is read-only"), {P->Name});
    }
    switch (P->Kind) {
    case pkInteger:
    case pkInt64: {
        int64_t v = 0;
        // An identifier is accepted for integers when a registered finder maps it to a number.
        if (NextValue() == vaIdent) {
            if (!IdentToInteger(ReadIdent(), v))
                PropValueError();
        } else {
            v = ReadInt64();
        }
        // Plain integer properties must fit 32 bits: 3000000000 is rejected, though an Int64
        // property takes it.
        if (P->Kind == pkInteger && (v < INT32_MIN || v > INT32_MAX))
            PropValueError();
        P->SetOrd(Instance, v);
        break;
    }
    case pkBoolean:
        P->SetOrd(Instance, ReadBoolean() ? 1 : 0);
        break;
    case pkEnum: {
        // Enums require an identifier; anything else is skipped and rejected.
        if (NextValue() != vaIdent) {
            SkipValue();
            PropValueError();
        }
        // A negative result means the name is unknown to the enum.
        const int v = P->Enum->ValueOf(ReadIdent());
        if (v < 0)
            PropValueError();
        P->SetOrd(Instance, v);
        break;
    }
    case pkSet: {
        uint64_t bits = 0;
        for (const QString& m : ReadSet()) {
            const int v = P->Enum->ValueOf(m);
            // Each member's ordinal must fit in the 64-bit mask.
            if (v < 0 || v >= 64)
                PropValueError();
            bits |= uint64_t(1) << v;
        }
        P->SetOrd(Instance, int64_t(bits));
        break;
    }
    case pkFloat:
        P->SetFloat(Instance, ReadFloat());
        break;
    case pkDate:
        P->SetFloat(Instance, ReadDate());
        break;
    case pkCurrency:
        P->SetCurr(Instance, ReadCurrency());
        break;
    case pkString:
        P->SetStr(Instance, ReadString());
        break;
    case pkVariant:
        P->SetVar(Instance, ReadVariant());
        break;
    case pkComponent: {
        const TValueType t = NextValue();
        // nil and Null clear the reference at once.
        if (t == vaNil || t == vaNull) {
            ReadValue();
            P->SetObj(Instance, nullptr);
        } else if (t == vaIdent) {
            const QString ref = ReadIdent();
            // Named references are deferred with their error context and resolved by ResolveFixups
            // after the whole tree is read, so references to components that come later in the
            // stream work.
            FFixups.push_back({Instance, P, ref, ErrorContext()});
        } else {
            SkipValue();
            PropValueError();
        }
        break;
    }
    case pkCollection: {
        const TValueType t = NextValue();
        auto* coll = static_cast<TCollection*>(P->GetObj(Instance));
        // nil clears an existing collection; vaCollection needs a collection object, and without
        // one it is an error.
        if (t == vaNil) {
            ReadValue();
            if (coll)
                coll->Clear();
        } else if (t == vaCollection && coll) {
            ReadCollection(coll);
        } else {
            SkipValue();
            PropValueError();
        }
        break;
    }
    case pkClass: {
        // Only nil is valid for a class-kind property, because its contents travel as dotted
        // sub-properties.
        if (NextValue() != vaNil) {
            SkipValue();
            PropValueError();
        }
        ReadValue();
        if (P->SetObj)
            P->SetObj(Instance, nullptr);
        break;
    }
    case pkEvent: {
        const TValueType t = NextValue();
        if (t == vaNil || t == vaNull) {
            ReadValue();
            P->SetEvent(Instance, std::any());
            break;
        }
        if (t != vaIdent) {
            SkipValue();
            PropValueError();
        }
        const QString name = ReadIdent();
        std::any method;
        bool error = true;
        // The handler may supply the method; otherwise the root's class is searched by name.
        if (OnFindMethod)
            OnFindMethod(this, name, method, error);
        if (!method.has_value()) {
            const TMethodInfo* m = FRoot ? FRoot->ClassInfo().FindMethod(name) : nullptr;
            if (!m)
                throw EReadError(QStringLiteral("Method %s not found"), {name});
            // A method found by name must have exactly the event's type.
            if (m->Type != P->EventType)
                throw EReadError(QStringLiteral("Method %s does not fit event %s"), {name, P->Name});
            method = m->Make(FRoot);
        } else if (std::type_index(method.type()) != P->EventType) {
            throw EReadError(QStringLiteral("Method %s does not fit event %s"), {name, P->Name});
        }
        P->SetEvent(Instance, method);
        break;
    }
    }
}

void TReader::ReadCollection(TCollection* Collection)
{
    CheckValue(vaCollection);
    EnterNesting();
    auto nesting = Finally([this] { LeaveNesting(); });
    // FPropName is restored on exit even if the read throws; savedProp is the base for item names.
    TRestoreGuard<QString> prop(FPropName);
    const QString savedProp = FPropName;
    TUpdateGuard update(Collection);
    // Existing items are dropped, so the stream replaces the collection's contents entirely.
    Collection->Clear();
    int index = 0;
    while (!EndOfList()) {
        const TValueType t = NextValue();
        if (t == vaInt8 || t == vaInt16 || t == vaInt32)
            ReadInteger();   // the item's order, kept for compatibility
        CheckValue(vaList);
        TCollectionItem* item = Collection->Add();
        // Item names come from the base path: "Items" with index 2 gives "Items[2]".
        FPropName = QStringLiteral("%1[%2]").arg(savedProp).arg(index);
        while (!EndOfList())
            ReadProperty(item);
        // Consumes the item's vaNull; the one after the loop ends the collection.
        ReadValue();
        FPropName = savedProp;
        ++index;
    }
    ReadValue();
}

void TReader::ReadData(TComponent* Instance)
{
    EnterNesting();
    auto nesting = Finally([this] { LeaveNesting(); });
    // The guards restore owner, parent, path and property name after the children, so siblings
    // read in the context of their own parent.
    TRestoreGuard<TComponent*> owner(FOwner);
    TRestoreGuard<TComponent*> parent(FParent);
    TRestoreGuard<QString> path(FComponentPath);
    TRestoreGuard<QString> prop(FPropName, QString());
    while (!EndOfList())
        ReadProperty(Instance);
    ReadValue();
    // Children are owned by GetChildOwner's result, or by the root when that is null, and parented
    // to GetChildParent's result.
    FOwner = Instance->GetChildOwner();
    if (!FOwner)
        FOwner = FRoot;
    FParent = Instance->GetChildParent();
    while (!EndOfList())
        ReadComponentInner(nullptr);
    ReadValue();
}

TComponent* TReader::ReadComponentInner(TComponent* Component)
{
    TFilerFlags flags;
    int pos = 0;
    QString className, name;
    TComponent* result = Component;
    try {
        ReadPrefix(flags, pos);
        className = ReadStr();
        name = ReadStr();
        // Unnamed components are named by their class in error messages.
        FComponentPath = name.isEmpty() ? className : name;
        FPropName.clear();
        if (!result) {
            // The owner is FOwner, or the root when FOwner is null.
            TComponent* owner = FOwner ? FOwner : FRoot;
            if (flags.Contains(ffInherited)) {
                // An inherited component must already exist in the owner under its name; it was
                // not created here, so a failed read does not delete it.
                result = owner ? owner->FindComponent(name) : nullptr;
                if (!result)
                    throw EReadError(QStringLiteral("Ancestor for '%s' not found"), {name});
            } else {
                result = CreateComponentOf(className, owner);
                // Marked before naming, so SetName runs while the component is loading.
                MarkReading(result, flags);
                QString newName = name;
                // OnSetName may change the name before it is applied.
                if (OnSetName)
                    OnSetName(this, result, newName);
                result->SetName(newName);
            }
        }
        // Set again for components that were supplied or found rather than created here.
        result->FComponentState.Include(csLoading);
        result->FComponentState.Include(csReading);
        // A component is never made its own parent, and child order applies only when ffChildPos
        // is set.
        if (FParent && FParent != result) {
            result->SetParentComponent(FParent);
            if (flags.Contains(ffChildPos))
                FParent->SetChildOrder(result, pos);
        }
        // Each component joins the Loaded list once.
        if (!FLoaded.contains(result))
            FLoaded.append(result);
        // csReading is cleared after ReadState; csLoading remains until CallLoaded.
        result->ReadState(this);
        result->FComponentState.Exclude(csReading);
    } catch (Exception& e) {
        Decorate(e, FComponentPath.isEmpty() ? QStringLiteral("component") : FComponentPath);
        throw;
    }
    return result;
}

TComponent* TReader::FindReference(const QString& Name)
{
    TComponent* c = nullptr;
    // The handler is asked first.
    if (OnFindComponent)
        OnFindComponent(this, Name, c);
    if (c)
        return c;
    const QStringList parts = Name.split(u'.');
    auto first = [this](const QString& n) -> TComponent* {
        // The first segment matches the root by non-empty name, then the root's components, then
        // the global finders.
        if (FRoot && FRoot->Name().compare(n, Qt::CaseInsensitive) == 0 && !n.isEmpty())
            return FRoot;
        if (FRoot)
            if (TComponent* x = FRoot->FindComponent(n))
                return x;
        return FindGlobalComponent(n);
    };
    c = first(parts[0]);
    // Later segments go through FindComponent, and any missing segment gives null.
    for (qsizetype i = 1; c && i < parts.size(); ++i)
        c = c->FindComponent(parts[i]);
    return c;
}

void TReader::ResolveFixups()
{
    // The list is moved out, so it is empty even if resolving throws.
    std::vector<Fixup> fixups;
    fixups.swap(FFixups);
    for (const Fixup& f : fixups) {
        TComponent* c = FindReference(f.Name);
        // A missing component reports "not found"; one rejected by AcceptsObj reports an invalid
        // value, with the context recorded when it was read.
        if (!c || (f.Prop->AcceptsObj && !f.Prop->AcceptsObj(c))) {
            EReadError e(c ? QStringLiteral("Invalid property value") : QStringLiteral("Component %1 not found").arg(f.Name));
            Decorate(e, f.Context);
            throw e;
        }
        f.Prop->SetObj(f.Instance, c);
    }
}

void TReader::CallLoaded()
{
    // Copied and cleared, so the member list is empty while Loaded runs; the order is root first,
    // then components as they were read.
    const QList<TComponent*> loaded = FLoaded;
    FLoaded.clear();
    for (TComponent* c : loaded) {
        c->Loaded();
        // Loading ends for each component only after its Loaded returns.
        c->FComponentState.Exclude(csLoading);
    }
}

void TReader::DiscardCreated()
{
    // Those that existed before the read stay, no longer loading.
    for (TComponent* c : std::as_const(FLoaded))
        if (!FCreated.contains(c)) {
            c->FComponentState.Exclude(csLoading);
            c->FComponentState.Exclude(csReading);
        }
    FLoaded.clear();
    // Latest first: owners created in this read outlive what they own in the list.
    while (!FCreated.isEmpty())
        delete FCreated.takeLast();
    // Pending fixups are dropped, since they may refer to instances that were just deleted.
    FFixups.clear();
}

TComponent* TReader::ReadRootComponent(TComponent* Root)
{
    // Checks the signature, then reads the root.
    ReadSignature();
    return ReadComponent(Root);
}

TComponent* TReader::ReadComponent(TComponent* Component)
{
    // Nested calls go straight to the inner reader and share the outer read's lists.
    if (FInRoot)
        return ReadComponentInner(Component);

    // A top-level read starts from empty lists, zero depth and empty paths.
    FInRoot = true;
    FLoaded.clear();
    FCreated.clear();
    FFixups.clear();
    FDepth = 0;
    FComponentPath.clear();
    FPropName.clear();
    TComponent* savedRoot = FRoot;
    TComponent* result = Component;
    // FInRoot is cleared however the read exits.
    auto inRoot = Finally([this] { FInRoot = false; });
    // The undo action frees the components created during this read and restores the previous
    // FRoot.
    auto undo = OnFailure([&] {
        DiscardCreated();
        FRoot = savedRoot;
    });
    try {
        TFilerFlags flags;
        int pos = 0;
        ReadPrefix(flags, pos);
        const QString className = ReadStr();
        const QString name = ReadStr();
        FComponentPath = name.isEmpty() ? className : name;
        if (!result) {
            // A root that is not supplied is created without an owner.
            result = CreateComponentOf(className, nullptr);
        }
        MarkReading(result, flags);
        // The root becomes lookup root, owner and parent for everything read beneath it.
        FRoot = result;
        FLookupRoot = result;
        FOwner = result;
        FParent = result;
        // A root keeps a name it was given; an unnamed one takes the stream's (made unique
        // among its owner's components).
        if (result->Name().isEmpty() && !name.isEmpty()) {
            // For stream name "Form1" when the owner already has another "Form1", the loop tries
            // "Form1_1", then "Form1_2", until the name is free or belongs to this root.
            QString n = name;
            if (TComponent* owner = result->Owner())
                for (int i = 1; owner->FindComponent(n) && owner->FindComponent(n) != result; ++i)
                    n = QStringLiteral("%1_%2").arg(name).arg(i);
            result->SetName(n);
        }
        // The root is first in FLoaded, so it receives Loaded first.
        FLoaded.append(result);
        result->ReadState(this);
        result->FComponentState.Exclude(csReading);
        // References resolve only after the whole tree is read, then Loaded runs.
        ResolveFixups();
        CallLoaded();
    } catch (Exception& e) {
        Decorate(e, FComponentPath.isEmpty() ? QStringLiteral("stream") : FComponentPath);
        // Cleared so the next read starts without a remembered message.
        FDecorated.clear();
        throw;
    }
    // On success FCreated is emptied, so nothing created here is deleted later.
    FCreated.clear();
    return result;
}

// ---------------------------------------------------------------- component hooks

void TComponent::ReadState(TReader* Reader)
{
    // The default reads properties and children through ReadData.
    Reader->ReadData(this);
}

void TComponent::WriteState(TWriter* Writer)
{
    // The default writes properties and children through WriteData.
    Writer->WriteData(this);
}

// ---------------------------------------------------------------- global component lookup

namespace {
std::vector<std::function<TComponent*(const QString&)>>& GlobalFinders()
{
    // A function-local static, built on first use.
    static std::vector<std::function<TComponent*(const QString&)>> f;
    return f;
}
}

void RegisterFindGlobalComponent(const std::function<TComponent*(const QString& Name)>& Finder)
{
    // Finders are kept in registration order, and earlier ones take precedence.
    GlobalFinders().push_back(Finder);
}

TComponent* FindGlobalComponent(const QString& Name)
{
    // Returns the first non-null result; null if every finder fails or none is registered.
    for (const auto& f : GlobalFinders())
        if (TComponent* c = f(Name))
            return c;
    return nullptr;
}

namespace {
std::vector<std::function<bool(const QString&, int64_t&)>>& IntegerIdentFinders()
{
    // A function-local static, built on first use.
    static std::vector<std::function<bool(const QString&, int64_t&)>> f;
    return f;
}
}

void RegisterIntegerIdents(const std::function<bool(const QString& Ident, int64_t& Value)>& Finder)
{
    IntegerIdentFinders().push_back(Finder);
}

bool IdentToInteger(const QString& Ident, int64_t& Value)
{
    // The first finder that returns true decides Value.
    for (const auto& f : IntegerIdentFinders())
        if (f(Ident, Value))
            return true;
    return false;
}

// ---------------------------------------------------------------- conveniences

QByteArray ComponentToBinary(TComponent* Root)
{
    TMemoryStream ms;
    TWriter w(&ms);
    // Produces the signature followed by the root with all of its children.
    w.WriteRootComponent(Root);
    return QByteArray(static_cast<const char*>(ms.Memory()), qsizetype(ms.Size()));
}

QString ComponentToText(TComponent* Root)
{
    TMemoryStream bin;
    TWriter w(&bin);
    w.WriteRootComponent(Root);
    bin.SetPosition(0);
    TMemoryStream text;
    // Converts the binary form to text; the result is decoded as UTF-8.
    ObjectBinaryToText(&bin, &text);
    return QString::fromUtf8(static_cast<const char*>(text.Memory()), qsizetype(text.Size()));
}

TComponent* ReadComponentRes(const QByteArray& Data, TComponent* Root, const QString& SourceName)
{
    TMemoryStream input;
    input.WriteBytes(Data);
    input.SetPosition(0);
    TMemoryStream bin;
    try {
        // Accepts text or binary input and converts it to binary before reading.
        ObjectTextOrBinaryToBinary(&input, &bin);
    } catch (Exception& e) {
        // Conversion errors get the source name here; errors while reading get it through Decorate
        // and SourceName.
        if (!SourceName.isEmpty())
            e.SetMessage(SourceName + QStringLiteral(": ") + e.Message());
        throw;
    }
    bin.SetPosition(0);
    TReader r(&bin);
    r.SourceName = SourceName;
    return r.ReadRootComponent(Root);
}

// ---------------------------------------------------------------- bare binary data

namespace {
// Takes the first binary property defined and runs its reader or writer on the stream.
class TPersistentDataFiler : public TFiler {
public:
    // Runs the instance's defined properties against this filer, acting only on the first binary
    // property.
    TPersistentDataFiler(TStream* Stream, bool Writing) : TFiler(Stream), FWriting(Writing) {}
    bool Run(TPersistent* Instance)
    {
        // Returns whether any binary property was defined.
        CallDefineProperties(Instance, this);
        return FDone;
    }
    // Non-binary defined properties are ignored.
    void DefineProperty(const QString&, const TReaderProc&, const TWriterProc&, bool) override {}
    void DefineBinaryProperty(const QString&, const TStreamProc& ReadData, const TStreamProc& WriteData,
                              bool HasData) override
    {
        if (FDone)
            return;
        // FDone is set even when nothing is written or read, so true means a binary property was
        // found, not that bytes moved.
        FDone = true;
        if (FWriting) {
            if (HasData && WriteData)
                WriteData(FStream);
        } else if (ReadData) {
            ReadData(FStream);
        }
    }

private:
    bool FWriting;
    bool FDone = false;
};
}

bool WritePersistentData(TPersistent* Instance, TStream* Stream)
{
    // A null instance returns false without touching the stream.
    return Instance && TPersistentDataFiler(Stream, true).Run(Instance);
}

bool ReadPersistentData(TPersistent* Instance, TStream* Stream)
{
    // A null instance returns false; otherwise the first binary property's reader runs on the
    // stream.
    return Instance && TPersistentDataFiler(Stream, false).Run(Instance);
}
