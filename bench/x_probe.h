// bench/x_probe.h — real key presses, pointer moves and pixel reads on a connection of the
// benchmark's own to the X server (XTEST), with libX11 and libXtst loaded at run time so the
// benchmarks need no X libraries to link.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class XProbe {
public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    // False when the libraries, XTEST or the display are missing.
    bool ready() const;
    // Presses and releases the key of an X keysym.
    void tap(unsigned long keysym);
    // Moves the pointer to (x, y) on the screen (the keyboard follows the pointer).
    void move_pointer(int x, int y);
    // The pixels of one row of the window, from x for w pixels; empty when it cannot be read.
    std::vector<std::uint8_t> row(unsigned long window, int x, int y, int w);

private:
    struct Calls;
    std::unique_ptr<Calls> x_;
};
