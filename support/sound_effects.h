// support/sound_effects.h — the program's fixed sounds of feedback.
#pragma once

void click_tone();            // a command acknowledged
void noise_burst();           // a capture
void rising_sweep();          // a cancel or leaving
void limit_bump();            // a view setting at its limit
void field_full_tone();       // a full name field
void save_error_tones();      // a failed write
void digitiser_error_tone();  // the digitiser does not answer
