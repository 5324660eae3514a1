#include <fstream>  // tests may include anything
