#pragma once

#include "platform/permission.h"

namespace wintext {

/// A permission that answers what it is told and counts how often it was asked.
class FakePermission : public ScreenCapturePermission {
 public:
  explicit FakePermission(bool granted = true) : granted(granted) {}

  bool preflight() override {
    ++preflights;
    return granted;
  }
  bool request() override {
    ++requests;
    return granted;
  }

  bool granted;
  int preflights = 0;
  int requests = 0;
};

}  // namespace wintext
