// Walking the class registry: for generic checks over every class registered for streaming.
#pragma once

#include "Persistent.h"

#include <vector>

// Every registered class, ordered by name.
std::vector<TPersistentClass> RegisteredClasses();
