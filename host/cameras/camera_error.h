// host/cameras/camera_error.h — how a camera says it cannot be opened or read.
#pragma once
#include <stdexcept>
#include <string>

// A camera that cannot be opened or parsed; what() is a one-line reason, with any control
// byte it quotes from the input escaped (a NUL included, so nothing cuts it short).
struct CameraError : std::runtime_error {
    explicit CameraError(const std::string& why);
};

// A bare source that is no known form and names no file, device or URL: a usage error.
struct UnknownSourceError : CameraError {
    using CameraError::CameraError;
};
