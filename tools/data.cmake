# Rules that generate velka.wad, QUIL00.wad and sample.wad into ${CMAKE_BINARY_DIR}.
# Each generated file is added as a dependency of the velka_data target.
