#pragma once

// Stands in for the message boxes in window tests: records every box and
// answers questions from a script.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/dialogs.h"

namespace rongfan::test {

class RecordingDialogs : public platform::Dialogs {
 public:
  struct Box {
    bool isQuestion = false;
    QString text;
    QString title;
    // A box asking for text, and the text it offered.
    bool isInput = false;
    QString offered;
  };

  // Every box in the order shown.
  std::vector<Box> boxes;
  // Answers for the next questions, first first (true = Yes).
  std::deque<bool> answers;
  // Answer once the script is used up; without one, an unscripted question
  // fails the test and is answered No.
  std::optional<bool> unscriptedAnswer;
  // Answers for the next boxes asking for text, first first; nullopt cancels.
  // An unscripted one fails the test and is cancelled.
  std::deque<std::optional<QString>> textAnswers;
  // Runs while a box is "open", as events run under a real modal box.
  std::function<void(const Box&)> onShow;

  QStringList texts() const {
    QStringList out;
    for (const Box& box : boxes) out << box.text;
    return out;
  }
  QStringList messages() const { return textsOf(false); }
  QStringList questions() const { return textsOf(true); }

 protected:
  void showMessage(const QString& text, const QString& title) override {
    record({false, text, title, false, {}});
  }

  bool askQuestion(const QString& text, const QString& title) override {
    record({true, text, title, false, {}});
    if (!answers.empty()) {
      const bool answer = answers.front();
      answers.pop_front();
      return answer;
    }
    if (unscriptedAnswer) return *unscriptedAnswer;
    ADD_FAILURE() << "unscripted question: " << text.toStdString();
    return false;
  }

  bool askText(const QString& text, const QString& title, QString* value) override {
    record({false, text, title, true, *value});
    if (textAnswers.empty()) {
      ADD_FAILURE() << "unscripted request for text: " << text.toStdString();
      return false;
    }
    const std::optional<QString> answer = textAnswers.front();
    textAnswers.pop_front();
    if (answer) *value = *answer;
    return answer.has_value();
  }

 private:
  void record(const Box& box) {
    boxes.push_back(box);
    if (onShow) onShow(box);
  }

  QStringList textsOf(bool question) const {
    QStringList out;
    for (const Box& box : boxes) {
      if (box.isQuestion == question && !box.isInput) out << box.text;
    }
    return out;
  }
};

}  // namespace rongfan::test
