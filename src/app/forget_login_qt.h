#pragma once

namespace rongfan::shell {
class Program;
}

namespace rongfan::app {

// "rongfan --forget-login": removes the remembered login (the phone number
// and password from the settings file, the password from the secret store),
// says on standard output what was done, and answers the exit code: 0 when
// nothing of it is left where it could be reached, 1 otherwise.
int forgetRememberedLogin(shell::Program& program);

}  // namespace rongfan::app
