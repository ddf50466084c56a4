#pragma once

#include <QSettings>
#include <QString>

namespace rongfan::platform {

// Per-user keyed strings (the remembered login: section "Data", keys
// "Username" and "Password").
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored text; empty when the key is missing.
  virtual QString value(const QString& section, const QString& key) const = 0;
  // Stores at once; false when the store could not be written.
  virtual bool setValue(const QString& section, const QString& key, const QString& value) = 0;
  // Removes the key at once (nothing to remove is fine); false when the store
  // could not be written.
  virtual bool remove(const QString& section, const QString& key) = 0;
};

// QSettings in the user scope, INI format, organisation and application
// "rongfan" (~/.config/rongfan/rongfan.ini on Linux). A password may stand in
// the file as typed (where no secret store answers), so the file is made
// readable by its owner only (0600) and its folder too (0700).
class QtSettingsStore : public SettingsStore {
 public:
  QtSettingsStore();

  QString value(const QString& section, const QString& key) const override;
  bool setValue(const QString& section, const QString& key, const QString& value) override;
  bool remove(const QString& section, const QString& key) override;

  QString fileName() const { return settings_.fileName(); }

 private:
  QSettings settings_;
};

}  // namespace rongfan::platform
