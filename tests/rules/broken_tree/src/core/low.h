#pragma once

#include <string>

#include "trend/high.h"
