// What the second of three listeners may do to the list it is on while it is told of a change:
// which listeners ("0" to "3") hear that change, and which hear the next one.
#pragma once

struct ListChangeCase {
    const char* name;
    int target;   // the listener it frees; -1 adds a fourth one
    const char* first;
    const char* next;
};

inline constexpr ListChangeCase ListChangeCases[] = {
    {"frees the one after it", 2, "0 1", "0 1"},
    {"frees the one before it", 0, "0 1 2", "1 2"},
    {"frees itself", 1, "0 1 2", "0 2"},
    {"adds one", -1, "0 1 2", "0 1 2 3"},
};
