# cmake -DINPUT=file -DOUTPUT=file.cpp -P embed.cmake: writes AppIconPng() holding INPUT's bytes.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "#include \"ui/appicon.h\"\nnamespace {\nconst unsigned char kPng[] = {${bytes}};\n}\nstd::span<const unsigned char> AppIconPng() { return kPng; }\n")
