#include "fakes/FakeColorSchemeSource.h"
