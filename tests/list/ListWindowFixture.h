#pragma once
// Shared by the list-window tests.

#include "list/Form4.h"
#include "list/ListCells.h"

#include <QLineEdit>

// The rows of the shown page that hold a record (their first cell is not empty).
inline int filledRows(Form4* w)
{
    int n = 0;
    for (int r = 0; r < listwin::PageRows; ++r)
        if (!w->cell(1, r)->text().isEmpty())
            ++n;
    return n;
}
