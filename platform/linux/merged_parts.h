#pragma once

#include <memory>
#include <vector>

namespace wintext {

/// Several platform services of one kind (a compositor's and its XWayland's) behind one of that
/// kind: the parts in order, the first the compositor's.
template <class Part>
class MergedParts : public Part {
 protected:
  explicit MergedParts(std::vector<std::unique_ptr<Part>> parts) : parts_(std::move(parts)) {}
  const std::vector<std::unique_ptr<Part>>& parts() const { return parts_; }

 private:
  std::vector<std::unique_ptr<Part>> parts_;
};

}  // namespace wintext
