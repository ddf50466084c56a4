#include "app/forget_login_qt.h"

#include <QEventLoop>
#include <cstdio>

#include "shell/program.h"

namespace rongfan::app {

int forgetRememberedLogin(shell::Program& program) {
  using Status = platform::SecretStore::Status;
  QEventLoop loop;
  program.rememberedLogin().forget(&loop, [&loop](bool fileCleared, Status secret) {
    std::printf("settings file: %s\n",
                fileCleared ? "the phone number and password are removed" : "could not be written");
    std::printf("secret store: %s\n", secret == Status::Ok
                                          ? "no password of the program is left"
                                          : "could not be reached; a password kept there stays");
    // A store that cannot be reached here is one the program cannot read
    // either; the file is what counts for success.
    loop.exit(fileCleared ? 0 : 1);
  });
  return loop.exec();
}

}  // namespace rongfan::app
