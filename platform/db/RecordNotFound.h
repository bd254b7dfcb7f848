// The row a change is written to is no longer there (another program deleted it or gave it
// another key since it was read): a database error of its own, so callers can say so in
// their own words.
#pragma once

#include "DBTypes.h"

DOV_DECLARE_EXCEPTION(ERecordNotFound, EDatabaseError);

// Raises ERecordNotFound; when Component has a name the text starts with "<name>: ", as
// DatabaseError's does.
[[noreturn]] void RecordNotFoundError(const QString& Message, TComponent* Component = nullptr);
