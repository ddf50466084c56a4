#pragma once

#include <QMap>
#include <QString>

#include "platform/settings_store.h"

namespace rongfan::test {

// Settings in memory, so that window tests never read or write the settings
// file of the user who runs them.
class MemorySettings : public platform::SettingsStore {
 public:
  QMap<QString, QString> values;  // "section/key"

  QString value(const QString& section, const QString& key) const override {
    return values.value(section + '/' + key);
  }
  bool setValue(const QString& section, const QString& key, const QString& value) override {
    values[section + '/' + key] = value;
    return true;
  }
  bool remove(const QString& section, const QString& key) override {
    values.remove(section + '/' + key);
    return true;
  }
};

}  // namespace rongfan::test
