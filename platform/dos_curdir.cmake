tess_library(platform_curdir SOURCES dos_curdir.cpp LIBS platform_dos)
