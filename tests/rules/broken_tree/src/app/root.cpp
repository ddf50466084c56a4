#include "core/low.h"
#include "shell/names.h"
  #  include "trend/high.h"  // the top may include every layer
