#include "Unit1a.h"
