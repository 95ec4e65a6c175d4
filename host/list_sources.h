// host/list_sources.h — what --list-sources prints: the capture devices and the other sources.
#pragma once
#include <string>
#include <vector>

#include "host/cameras/capture_devices.h"

std::string list_sources_text(const std::vector<CaptureDevice>& devices);
