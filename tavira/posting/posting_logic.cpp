#include "posting/posting_logic.h"
