#pragma once

#include "core/notes/Note.h"

// The last deleted note and the index it had in the stack.
struct DeletedNote {
    Note note;
    qsizetype index = 0;

    friend bool operator==(const DeletedNote &, const DeletedNote &) = default;
};
