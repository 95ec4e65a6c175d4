// host/cameras/camera_error.cpp — a camera's reasons, escaped for the terminal.
#include "host/cameras/camera_error.h"

#include "util/printable.h"

// A reason may quote the input (a Y4M header): its control bytes are escaped.
CameraError::CameraError(const std::string& why) : std::runtime_error(printable(why)) {}
