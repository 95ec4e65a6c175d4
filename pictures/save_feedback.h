// pictures/save_feedback.h — what the user sees and hears when a picture cannot be saved,
// for both writers.
#pragma once

bool show_save_error();  // the "Save failed" sprite and save_error_tones; returns false
