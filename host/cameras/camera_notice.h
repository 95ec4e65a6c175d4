// host/cameras/camera_notice.h — a camera's lines on the terminal at run time.
#pragma once
#include <string>

// One line on the terminal from a camera at run time ("frameget: " before it): a notice
// always, an info line (which camera was taken) unless info lines are off (-q).
void camera_notice(const std::string& line);
void camera_info(const std::string& line);
void set_camera_info_lines(bool on);
