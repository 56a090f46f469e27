#pragma once

#include <memory>
#include <vector>

#include "platform/linux/merged_parts.h"
#include "platform/window_list.h"

namespace wintext {

/// The windows of several window servers (a compositor's own and its XWayland's) as one list:
/// every list's entries, the first list's first. Nothing only when no list can be had.
class MergedWindowList : public MergedParts<WindowList> {
 public:
  explicit MergedWindowList(std::vector<std::unique_ptr<WindowList>> lists)
      : MergedParts(std::move(lists)) {}
  std::optional<nlohmann::json> copyWindowInfo() override;
};

}  // namespace wintext
