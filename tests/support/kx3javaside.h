// Test helper: direct calls into the test's Java virtual machine from the
// test thread, to set the Java log worker's request statistics (the real
// RequestStatistics of kx3msg.jar) and to read what the Java side reports.
#pragma once

#include <string>

namespace javaside {

// RequestStatistics.reset(), then record(seconds, failed) once per request.
// False (with the reason added to the test's failures) when Java refused.
bool SetStatistics(int requests, double secondsEach, bool failed);

// getDisplayName() of java.util.Locale.getDefault() or of
// java.util.TimeZone.getDefault() ("Locale" or "TimeZone").
std::string DefaultDisplayName(const std::string& kind);

}  // namespace javaside
