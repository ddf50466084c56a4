#include "shell/names.h"
#include "trend/window.h"
