// platform/devices/camera.h — what feeds the digitiser: a source of square grey pictures,
// seen through the filter wheel. The host's cameras (host/cameras/) implement it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

// The filter wheel in front of the lens: none passes luma, the others one channel.
enum class Filter { none, red, green, blue };

constexpr int camera_size = 256;
using CameraFrame = std::array<std::uint8_t, camera_size * camera_size>;  // grey 0..255, row-major

class Camera {
public:
    virtual ~Camera() = default;
    // The newest picture at machine time `clock` (timer input clocks), through `filter`,
    // centre-cropped to a square and area-scaled to 256 x 256.
    virtual void grab(std::uint64_t clock, Filter filter, CameraFrame& out) = 0;
    // Ends whatever helper program feeds the camera (and reaps it); later grabs show the last
    // frame. Safe to call more than once; the destructor calls it too.
    virtual void stop() {}
    // What the camera delivers, for the terminal: its kind, size and rate.
    virtual std::string format() const { return "a camera"; }
    // Whether it shows the world as it is now (a capture device, a URL), so that only a run
    // on the wall clock sees it as a person would.
    virtual bool live() const { return false; }
};

bool parse_filter(const std::string& name, Filter& out);

// The name parse_filter accepts for `filter`: "none", "red", "green" or "blue".
const char* filter_name(Filter filter);
