// pictures/name_panel.h — the panel that holds the name field, for saving and for the
// sequence prefix alike.
#pragma once

void show_name_panel();       // the "Save Picture" box drawn on, then the panel over the menu
void press_name_close_box();  // a cancel: the panel's close box pushed in
