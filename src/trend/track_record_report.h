#pragma once

// The track record written out: JSON and CSV (docs/cli.md) and a short text
// for a terminal. The window saves the same CSV.
#include <nlohmann/json.hpp>
#include <string>

#include "trend/track_record.h"

namespace rongfan::trend {

// What "no hindsight" means here, and how a week meets its month: said in
// every output, since the figures mean nothing without it.
extern const char* const NoHindsightText;
extern const char* const WeekPairingText;

nlohmann::json trackRecordToJson(const TrackRecord& record);

// One row per episode, then one per signal kind and per baseline; header
// first, LF line ends, UTF-8 without a byte-order mark.
std::string trackRecordToCsv(const TrackRecord& record);

std::string trackRecordToText(const TrackRecord& record);

// A ratio as a signed percentage with one decimal: 0.1234 gives "+12.3%",
// and what rounds to zero "0.0%".
std::string percentText(double ratio);

}  // namespace rongfan::trend
