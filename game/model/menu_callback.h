// One column of the debug menu bar: it names its items by index (an empty text ends the list)
// and is told which one was chosen. Columns are made below the window layer (the board's
// "Messages" column), so the interface lives here; the bar owns a column's callback once it
// is added.
#pragma once

#include "core/text/string.h"

class menu_callback {
public:
    virtual ~menu_callback() = default;
    virtual void select(int index) = 0;
    virtual KS50::TString item_text(int index) = 0;
};
