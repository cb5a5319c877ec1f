# Turns Debian's Hershey stroke data into a C++ source compiled into the core library.
set(LUMO_FONT_SOURCES "")
