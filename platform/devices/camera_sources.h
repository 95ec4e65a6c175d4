// platform/devices/camera_sources.h — the cameras open_camera can build, one per source kind.
#pragma once
#include <memory>
#include <string>

#include "platform/devices/camera.h"

std::unique_ptr<Camera> make_pattern_camera();
std::unique_ptr<Camera> make_image_camera(const std::string& path);  // throws CameraError
std::unique_ptr<Camera> make_y4m_camera(const std::string& path);    // "-" is standard input
