#pragma once
  #  include <fstream>
