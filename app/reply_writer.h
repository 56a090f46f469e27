#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace wintext {

/// A reply: a JSON object whose values keep their kinds (booleans, integers and floats stay
/// distinct) up to the output.
using ReplyMap = nlohmann::json;

/// The line written in place of a reply that cannot be encoded: the error reply of
/// Error::encodingFailed().
const std::string& fallbackLine();

/// The bytes of the reply line for `reply`: its compact JSON text and one line feed, or the
/// fallback line when the reply cannot be encoded (a float that is infinite or not a number, a
/// string that is not UTF-8).
std::string replyLine(const ReplyMap& reply);

/// Writes the reply line for `reply` to standard output in one write, with no buffer of the process
/// in between. Never fails towards the caller; returns false when standard output is gone (the
/// parent closed it), so that no reply can reach the parent any more.
bool emit(const ReplyMap& reply);

}  // namespace wintext
