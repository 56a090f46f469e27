#pragma once

#include <chrono>
#include <string>

#include "base/result.h"
#include "platform/wayland/session_bus.h"

namespace wintext::wayland {

/// Runs `source`, a KWin script, in the compositor on `bus` and returns what it reports: the
/// script reports once by calling D-Bus method "report" (one string argument) of the interface
/// kKWinReportInterface at object `reportPath` of service `reportService`, which the caller
/// substitutes into `source` (the names reportPath() and bus.uniqueName() give). The script is
/// unloaded again whatever happens. No file is written: KWin reads the script from a memory file
/// of this process. Fails with a description when KWin is not on the bus, refuses the script or
/// no report comes within `timeout`.
Result<std::string> runKWinScript(SessionBus& bus, const std::string& source,
                                  const std::string& reportPath, std::chrono::milliseconds timeout);

/// The interface name the report method is called on.
inline constexpr const char* kKWinReportInterface = "org.wintext.KWinScriptReport";

/// A new object path for one script's report, never given out before in this process.
std::string newReportPath();

}  // namespace wintext::wayland
