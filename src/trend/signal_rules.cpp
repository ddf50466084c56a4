/*
 * Runs the monthly or weekly signal rules over a window, oldest point first. A vigor between 0 and
 * 1 and the serial of its last change carry from point to point; each point with an indicator
 * first updates them, then its index and indicator colours are chosen from t and that state. A
 * second pass over the finished colours places marks. The monthly run also collects the year-month
 * texts of its signals, which the weekly run of the same redraw uses to turn matching red index
 * dots yellow, and these become buy marks.
 */
#include "trend/signal_rules.h"

namespace rongfan::trend {
namespace {

// The weekly threshold is a single-precision constant: with whole t it means t >= 85.
const double WeeklyHigh = static_cast<double>(84.9f);

void decreaseVigor(double& vigor, double by) {
  vigor -= by;
  // Clamped at 0: a vigor of 0.1 less 0.25 gives 0.
  if (vigor < 0) vigor = 0;
}

void increaseVigor(double& vigor, double by) {
  vigor += by;
  // Clamped at 1: 0.75 plus 0.5 gives 1.
  if (vigor > 1) vigor = 1;
}

struct RunState {
  double vigor = 1;
  double lastChange = 0;
};

void placeMark(RuleRun& run, int k, MarkKind kind, int slots) {
  // The slot is the number of marks placed so far in this run, whatever their kind. Only the first
  // `slots` are shown: with 18 monthly slots, the nineteenth mark is recorded with shown false.
  const int slot = static_cast<int>(run.marks.size());
  run.marks.push_back(MarkPlacement{k, kind, slot, slot < slots});
}

}  // namespace

std::string yearMonthText(const core::Date& d) {
  return std::to_string(d.year) + std::to_string(d.month);
}

RuleRun runMonthlyRules(const std::vector<RuleInput>& window) {
  RuleRun run;
  run.points.resize(window.size());
  RunState s;
  // The last change starts at the first point's serial, so the gap tests fail early in the window:
  // with a first serial of 100, the t > 70 recovery can fire at 106 at the earliest.
  if (!window.empty()) s.lastChange = window.front().serial;

  for (std::size_t k = 0; k < window.size(); ++k) {
    const RuleInput& p = window[k];
    RuleOutput& out = run.points[k];
    if (p.t) {
      const double t = *p.t;
      const double i = p.serial;
      // The vigor rules run in order on the same point, each seeing the last change the one before
      // set; after the t > 70 rule fires, the t > 85 rule's gap of 2 cannot hold at that point.
      if (t < 10) {
        decreaseVigor(s.vigor, 0.25);
        s.lastChange = i;
      }
      if (t > 70 && i > s.lastChange + 5 && s.vigor < 1) {
        increaseVigor(s.vigor, 0.5);
        s.lastChange = i;
      }
      if (t > 85 && i > s.lastChange + 2 && s.vigor < 1) {
        s.vigor = 1;
        s.lastChange = i;
      }
      // The output keeps the state after the vigor rules, before the colour tests.
      out.vigor = s.vigor;
      out.lastChangeSerial = s.lastChange;
      const auto listSignal = [&] {
        if (p.date) run.signalList += "#" + yearMonthText(*p.date);
      };
      // Any t above 85 that passes this test also passes the next one, so such a point ends with a
      // yellow indicator and its month listed twice.
      if (t > 70 && s.vigor >= 1 && i > s.lastChange + 12) {
        out.indexColour = Red;
        out.indicatorColour = Red;
        listSignal();
      }
      if (t > 85 && s.vigor >= 1 && i > s.lastChange + 1) {
        out.indexColour = Red;
        out.indicatorColour = Yellow;
        listSignal();
      }
    } else {
      out.vigor = s.vigor;
      out.lastChangeSerial = s.lastChange;
    }
  }

  // Marks look back two points, so the first two never get one. A bull mark
  // turns its index dot yellow, which the next points' attention test sees.
  auto& pts = run.points;
  for (std::size_t k = 2; k < pts.size(); ++k) {
    // Colours are changed in place by the bull test below, so a bull mark at k - 1 leaves a yellow
    // index dot there that blocks an attention mark at k.
    if (pts[k].indexColour == Red && pts[k - 1].indexColour != Red &&
        pts[k - 2].indexColour != Red && pts[k - 1].indexColour != Yellow) {
      placeMark(run, static_cast<int>(k), MarkKind::Attention, MonthlyMarkSlots);
    }
    if (pts[k].indicatorColour == Yellow && pts[k - 1].indicatorColour != Yellow &&
        pts[k - 2].indicatorColour != Yellow) {
      pts[k].indexColour = Yellow;
      placeMark(run, static_cast<int>(k), MarkKind::Bull, MonthlyMarkSlots);
    }
  }
  return run;
}

RuleRun runWeeklyRules(const std::vector<RuleInput>& window, std::string_view signalList) {
  RuleRun run;
  run.points.resize(window.size());
  RunState s;
  if (!window.empty()) s.lastChange = window.front().serial;

  for (std::size_t k = 0; k < window.size(); ++k) {
    const RuleInput& p = window[k];
    RuleOutput& out = run.points[k];
    if (p.t) {
      const double t = *p.t;
      const double i = p.serial;
      if (t < 10) {
        decreaseVigor(s.vigor, 0.25);
        s.lastChange = i;
      }
      if (t < 25 && i > s.lastChange + 10) {
        decreaseVigor(s.vigor, 0.1);
        s.lastChange = i;
      }
      if (t > 70 && i > s.lastChange + 10 && s.vigor < 1) {
        increaseVigor(s.vigor, 0.55);
        s.lastChange = i;
      }
      out.vigor = s.vigor;
      out.lastChangeSerial = s.lastChange;
      // The weekly gap test uses >=, the monthly ones >.
      if (t > WeeklyHigh && s.vigor >= 1 && i >= s.lastChange + 5) {
        out.indexColour = Red;
        out.indicatorColour = Red;
        // A plain substring test: "20101" also matches "#201010".
        if (p.date && signalList.find(yearMonthText(*p.date)) != std::string_view::npos) {
          out.indexColour = Yellow;
        }
      }
    } else {
      out.vigor = s.vigor;
      out.lastChangeSerial = s.lastChange;
    }
  }

  const auto& pts = run.points;
  for (std::size_t k = 2; k < pts.size(); ++k) {
    // A buy mark goes to the first yellow index dot after two points without one.
    if (pts[k].indexColour == Yellow && pts[k - 1].indexColour != Yellow &&
        pts[k - 2].indexColour != Yellow) {
      placeMark(run, static_cast<int>(k), MarkKind::Buy, WeeklyMarkSlots);
    }
  }
  return run;
}

}  // namespace rongfan::trend
