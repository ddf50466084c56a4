/*
 * Turns a computed TrackRecord into three outputs: a JSON object, a CSV table and a fixed-width
 * text for a terminal, plus the signed percentage text the window also shows. All three writers
 * walk the same two lists, the episodes first and then the per-kind and baseline summaries. JSON
 * and text repeat both explanatory texts, since the figures mean nothing without them. A missing
 * figure becomes JSON null, an empty CSV field or "-" in the text. Nothing is computed here: each
 * writer only formats what computeTrackRecord filled in.
 */
#include "trend/track_record_report.h"

#include <cstdio>
#include <sstream>

#include "core/numbers.h"

namespace rongfan::trend {

// Written verbatim into the JSON's noHindsight field and the text header; its "see weekPairing"
// names the JSON key that holds the next text.
const char* const NoHindsightText =
    "Each period's signals are the marks the main window places at the newest point of the "
    "window that ends with that period, so nothing after that period's close is used (but for "
    "a week's month, see weekPairing); outcomes are measured from its close.";
const char* const WeekPairingText =
    "A week is judged together with the window of the month that contains its date, taken as "
    "that month's final record, as the main window pairs them: a buy signal may rest on the "
    "rest of that month.";

// "%+" always writes a sign, so buf + 1 is the same text without it. Example: -0.0004 prints
// "-0.0%", the rest is "0.0%", and that is returned; 0.1234 keeps "+12.3%". A tiny positive ratio
// loses its "+" the same way.
std::string percentText(double ratio) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.1f%%", ratio * 100);
  // No sign on what rounds to nothing: "-0.0%" reads as a loss.
  return std::string_view(buf + 1) == "0.0%" ? buf + 1 : buf;
}

namespace {

using nlohmann::json;

// An absent figure becomes null rather than being dropped, so each forward array keeps all five
// positions and 0 stays distinct from missing.
json optionalNumber(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

// Takes the partly built object by value and returns it with forward (five entries, null where
// absent), drawdown and fromBottom added, so the caller can push the result as it is.
json outcomeFields(const Outcome& o, json j) {
  json forward = json::array();
  for (const auto& f : o.forward) forward.push_back(optionalNumber(f));
  j["forward"] = forward;
  j["drawdown"] = optionalNumber(o.drawdown);
  j["fromBottom"] = optionalNumber(o.fromBottom);
  return j;
}

json figureJson(const FigureSummary& f) {
  return {{"count", f.count},
          {"median", optionalNumber(f.median)},
          {"positiveShare", optionalNumber(f.positiveShare)}};
}

// A summary without a kind is one of the two baselines; its resolution field tells the month
// baseline from the week one.
std::string kindText(const KindSummary& s) { return s.kind ? signalKindName(*s.kind) : "baseline"; }

// CSV figures keep the raw ratio with six decimals rather than a percentage: 0.25 is written
// "0.250000". An absent figure leaves the field empty.
std::string ratio(const std::optional<double>& v) {
  if (!v) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", *v);
  return buf;
}

std::string number(const std::optional<double>& v) { return v ? core::formatDouble(*v) : ""; }

// In the terminal text a missing figure shows as "-".
std::string percent(const std::optional<double>& v) { return v ? percentText(*v) : "-"; }

// Right-aligns by prepending blanks. The width counts bytes; a longer string is kept whole and
// widens its row.
std::string padded(std::string s, std::size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

}  // namespace

// monthSerial is written only for buy episodes, the one weekly kind, which carry the month window
// they were judged with.
json trackRecordToJson(const TrackRecord& r) {
  json episodes = json::array();
  for (const Episode& e : r.episodes) {
    json j = {{"kind", signalKindName(e.kind)},  {"resolution", resolutionName(e.resolution())},
              {"serial", e.firstSerial},         {"lastSerial", e.lastSerial},
              {"periods", e.periods()},          {"date", e.dateText},
              {"close", optionalNumber(e.close)}};
    if (e.kind == SignalKind::Buy) j["monthSerial"] = e.monthSerial;
    episodes.push_back(outcomeFields(e.outcome, j));
  }
  json summary = json::array();
  for (const KindSummary& s : r.summaries) {
    json forward = json::array();
    for (const FigureSummary& f : s.forward) forward.push_back(figureJson(f));
    summary.push_back({{"kind", kindText(s)},
                       {"resolution", resolutionName(s.resolution)},
                       {"entries", s.entries},
                       {"forward", forward},
                       {"drawdown", figureJson(s.drawdown)},
                       {"fromBottom", figureJson(s.fromBottom)}});
  }
  // A range the record never set keeps the struct's defaults, first 0 and last -1, so an empty
  // range reads as last < first.
  const auto range = [](long first, long last) { return json{{"first", first}, {"last", last}}; };
  return {
      {"file",
       {{"riqi", r.riqi},
        {"months", range(r.firstMonth, r.lastMonth)},
        {"weeks", range(r.firstWeek, r.lastWeek)}}},
      {"noHindsight", NoHindsightText},
      {"weekPairing", WeekPairingText},
      {"horizons",
       {{"month", MonthHorizons},
        {"week", WeekHorizons},
        {"monthSpan", MonthSpan},
        {"weekSpan", WeekSpan}}},
      {"judged",
       {{"month", {{"from", r.firstMonth + WindowPoints - 1}, {"unjudged", r.unjudgedMonths}}},
        {"week", {{"from", r.firstWeek + WindowPoints - 1}, {"unjudged", r.unjudgedWeeks}}}}},
      {"episodes", episodes},
      {"summary", summary},
  };
}

// Both row kinds have the 18 header columns. Episode rows leave the last two empty. Summary rows
// leave serial, last serial, date, close and month serial empty. They put the entry count in
// periods and medians in the figure columns.
std::string trackRecordToCsv(const TrackRecord& r) {
  std::ostringstream out;
  out << "row,kind,resolution,serial,last_serial,periods,date,close,month_serial,"
         "ret_1m_4w,ret_3m_13w,ret_6m_26w,ret_12m_52w,ret_24m_104w,drawdown_12m_52w,"
         "from_bottom,count_12m_52w,positive_12m_52w\n";
  for (const Episode& e : r.episodes) {
    out << "episode," << signalKindName(e.kind) << "," << resolutionName(e.resolution()) << ","
        << e.firstSerial << "," << e.lastSerial << "," << e.periods() << "," << e.dateText << ","
        << number(e.close) << ","
        << (e.kind == SignalKind::Buy ? std::to_string(e.monthSerial) : "");
    for (const auto& f : e.outcome.forward) out << "," << ratio(f);
    out << "," << ratio(e.outcome.drawdown) << "," << ratio(e.outcome.fromBottom) << ",,\n";
  }
  for (const KindSummary& s : r.summaries) {
    out << "summary," << kindText(s) << "," << resolutionName(s.resolution) << ",,," << s.entries
        << ",,,";
    for (const FigureSummary& f : s.forward) out << "," << ratio(f.median);
    // YearHorizon picks the 12-month (52-week) return. Only that horizon's count and share above
    // zero get their own columns.
    const FigureSummary& year = s.forward[YearHorizon];
    out << "," << ratio(s.drawdown.median) << "," << ratio(s.fromBottom.median) << "," << year.count
        << "," << ratio(year.positiveShare) << "\n";
  }
  return out.str();
}

std::string trackRecordToText(const TrackRecord& r) {
  std::ostringstream out;
  out << "months " << r.firstMonth << "-" << r.lastMonth << ", weeks " << r.firstWeek << "-"
      << r.lastWeek << ", data to " << r.riqi << "\n"
      << "judged from month " << r.firstMonth + WindowPoints - 1 << " (" << r.unjudgedMonths
      << " not judged) and week " << r.firstWeek + WindowPoints - 1 << " (" << r.unjudgedWeeks
      << " not judged)\n"
      << NoHindsightText << "\n"
      << WeekPairingText << "\n\n";
  // The header's column widths match the padding below: 10 for the kind, then 5, 4, five times 8,
  // 6, 9 and 12.
  out << "kind       per    n    1m/4w   3m/13w   6m/26w  12m/52w 24m/104w  12m>0  drawdown  "
         "from-bottom   (medians)\n";
  for (const KindSummary& s : r.summaries) {
    std::string kind = kindText(s);
    // resize pads a short name with blanks and cuts a longer one to 10 bytes, keeping the columns
    // aligned.
    kind.resize(10, ' ');
    out << kind << " " << padded(resolutionName(s.resolution), 5) << " "
        << padded(std::to_string(s.entries), 4);
    for (const FigureSummary& f : s.forward) out << " " << padded(percent(f.median), 8);
    const auto& share = s.forward[YearHorizon].positiveShare;
    out << " "
        << padded(share ? std::to_string(static_cast<int>(*share * 100 + 0.5)) + "%" : "-", 6)
        << " " << padded(percent(s.drawdown.median), 9) << " "
        << padded(percent(s.fromBottom.median), 12) << "\n";
  }
  out << "\nepisodes (returns after 1, 3, 6, 12, 24 months / 4, 13, 26, 52, 104 weeks; "
         "drawdown; from the bottom)\n";
  for (const Episode& e : r.episodes) {
    std::string kind = signalKindName(e.kind);
    kind.resize(10, ' ');
    std::string date = e.dateText;
    date.resize(10, ' ');
    out << date << " " << kind << " " << resolutionName(e.resolution()) << " "
        << padded(std::to_string(e.firstSerial), 4);
    // Extra periods follow the first serial: an episode covering months 140 to 142 prints "140+2".
    if (e.periods() > 1) out << "+" << e.periods() - 1;
    out << "  close " << number(e.close);
    for (const auto& f : e.outcome.forward) out << " " << percent(f);
    out << "  " << percent(e.outcome.drawdown) << "  " << percent(e.outcome.fromBottom) << "\n";
  }
  return out.str();
}

}  // namespace rongfan::trend
