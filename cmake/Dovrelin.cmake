# Precompiled headers by layer: the Qt and standard headers for every unit, and above them the
# widest headers of the data framework, the in-memory table's store and the data grid for the
# libraries (and test suites) that sit on them. Each is built once per build and reused by every
# target of its layer, since a copy per target costs tens of megabytes of disk. A layer's header
# never reaches a library below it.
set(DOV_PCH_CORE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
set(DOV_PCH_DATA ${DOV_PCH_CORE} ${CMAKE_SOURCE_DIR}/platform/db/DB.h)
set(DOV_PCH_STORE ${DOV_PCH_DATA} ${CMAKE_SOURCE_DIR}/components/memtable/MemTableDataEh.h)
set(DOV_PCH_GRID ${DOV_PCH_STORE} ${CMAKE_SOURCE_DIR}/components/dbgrid/DBGridEh.h)
# The layer of each library; a test suite takes the highest layer among the libraries it links.
set(DOV_PCH_LAYER_platform_db DATA)
set(DOV_PCH_LAYER_platform_ado DATA)
set(DOV_PCH_LAYER_platform_vcl_dbctrls DATA)
set(DOV_PCH_LAYER_components_foundation_core DATA)
set(DOV_PCH_LAYER_components_foundation DATA)
set(DOV_PCH_LAYER_components_memtable STORE)
set(DOV_PCH_LAYER_components_sqldriver STORE)
set(DOV_PCH_LAYER_components_editors STORE)
set(DOV_PCH_LAYER_components_axisgrid STORE)
set(DOV_PCH_LAYER_components_gridtools_core STORE)
set(DOV_PCH_LAYER_components_dbgrid GRID)
set(DOV_PCH_LAYER_components_lookup GRID)
set(DOV_PCH_LAYER_components_gridtools GRID)
set(DOV_PCH_LAYER_components_output GRID)
set(DOV_PCH_LAYER_app_engine GRID)
set(DOV_PCH_LAYER_app_ui GRID)
# What a layer's headers need: the libraries below the header's own (whose include folders and
# definitions come along) and the header's own folder; linking the header's own library would
# make a cycle, since that library reuses the layer's header.
set(DOV_PCH_BASE_CORE Qt6::Core)
set(DOV_PCH_BASE_DATA platform_rtl)
set(DOV_PCH_DIRS_DATA platform/db)
set(DOV_PCH_BASE_STORE components_foundation_core)
set(DOV_PCH_DIRS_STORE components/memtable)
set(DOV_PCH_BASE_GRID components_axisgrid components_gridtools_core)
set(DOV_PCH_DIRS_GRID components/dbgrid)

# Test code is compiled without optimisation: its own code is little of a suite's running time
# and most of its compile time (every assertion expands to code). The libraries under test keep
# their build's level.
set(DOV_TEST_OPTIONS -O0)
# Under the address sanitizer the libraries compile without optimisation too (half the compile
# time), but for the three whose tests compute for long (the runtime, the workbook readers, the
# in-memory tables: fuzz rounds and million-row tables), which keep -O1 (set after the
# libraries, where they also lose the shared precompiled headers). The rest wait on windows far
# more than they compute under test.
set(DOV_LIB_OPTIONS)
if(DOVRELIN_SANITIZE)
  set(DOV_LIB_OPTIONS -O0)
endif()
set(DOV_FAST_OPTIONS -O1)
# Each suite's files compile as one unit (a unity build): most of a test file's compile time went
# to loading the precompiled header and instantiating the same framework templates again, and one
# unit per suite took a third of the processor time of one unit per file (a batch of four, half).
# So the files of one suite share a namespace: file-local helpers need names of their own, and the
# common ones live in tests/support. -DDOVRELIN_UNITY_TESTS=OFF compiles file by file.
option(DOVRELIN_UNITY_TESTS "Compile each test suite's files as one unit (unity build)" ON)
# Each test in a process of its own cost five times the processor time of the suites run whole
# (starting a sanitized program, its Qt and its X server 3,400 times); a failing case is still
# named in its suite's output. -DDOVRELIN_TEST_EACH_CASE=ON lists every case to CTest instead.
option(DOVRELIN_TEST_EACH_CASE "Run each test case in a process of its own" OFF)
# A library's files compile in batches too: each unit loaded a precompiled header of up to 300 MB
# and emitted the same inline framework code again, so a batch of eight took a quarter of the
# processor time of its files one by one. Files of one library share a namespace in a batch.
option(DOVRELIN_UNITY_LIBS "Compile a library's files in batches (unity build)" ON)
set(DOV_LIB_UNITY_BATCH 8 CACHE STRING "Library files per unity unit")
# The test builds link their libraries as shared ones: a hundred-odd test programs each took a
# static copy of what they use (11 GB written in all). The program's own build stays static.
if(DOVRELIN_CHECKS)
  set(DOV_LIB_KIND SHARED)
else()
  set(DOV_LIB_KIND STATIC)
endif()
set(DOV_TEST_UNITY_BATCH 0 CACHE STRING "Test files per unity unit (0: a whole suite in one)")

# The highest layer among the given libraries (CORE when none is above it).
function(dov_pch_layer out)
  set(_rank CORE 0 DATA 1 STORE 2 GRID 3)
  set(_best CORE)
  set(_bestn 0)
  foreach(_d ${ARGN})
    if(DEFINED DOV_PCH_LAYER_${_d})
      set(_l ${DOV_PCH_LAYER_${_d}})
      list(FIND _rank ${_l} _i)
      math(EXPR _i "${_i} + 1")
      list(GET _rank ${_i} _n)
      if(_n GREATER _bestn)
        set(_best ${_l})
        set(_bestn ${_n})
      endif()
    endif()
  endforeach()
  set(${out} ${_best} PARENT_SCOPE)
endfunction()

# The precompiled-header target of a layer for libraries (KIND lib) or tests (KIND test), made
# on first use.
function(dov_pch_target out kind layer)
  set(_t dov_pch_${kind}_${layer})
  if(NOT TARGET ${_t})
    add_library(${_t} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
    # The include folders, definitions and options of the layer's library (its objects are
    # not waited for: an object library only compiles).
    target_link_libraries(${_t} PRIVATE ${DOV_PCH_BASE_${layer}})
    foreach(_d ${DOV_PCH_DIRS_${layer}})
      target_include_directories(${_t} PRIVATE ${CMAKE_SOURCE_DIR}/${_d})
    endforeach()
    if(kind STREQUAL test)
      target_link_libraries(${_t} PRIVATE GTest::gtest)
      target_compile_options(${_t} PRIVATE ${DOV_TEST_OPTIONS})
      target_precompile_headers(${_t} PRIVATE ${DOV_PCH_${layer}} <gtest/gtest.h>)
    else()
      target_compile_options(${_t} PRIVATE ${DOV_LIB_OPTIONS})
      target_precompile_headers(${_t} PRIVATE ${DOV_PCH_${layer}})
    endif()
  endif()
  set(${out} ${_t} PARENT_SCOPE)
endfunction()

# A library's start-up file (StartUp.cpp) starts the units of it that register something when
# the program starts. A program takes an object of a static library only when it names something
# in it, so every link that takes the library (through TARGET) is told to look for the file's
# anchor, dov_start_up_<library>: the start-up comes with whatever links the library, named or not.
function(dov_start_up_anchor target name dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/StartUp.cpp)
    target_link_options(${target} INTERFACE "LINKER:--undefined=dov_start_up_${name}")
  endif()
endfunction()

# dov_library(NAME DIR DEPS...): a library of every .cpp under DIR (not recursive).
# An empty folder gives an interface library, so upper layers can link it already.
function(dov_library name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  file(GLOB _qrc CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.qrc)
  if(_src)
    add_library(${name} ${DOV_LIB_KIND} ${_src} ${_qrc})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir})
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_compile_options(${name} PRIVATE ${DOV_LIB_OPTIONS})
    if(DOVRELIN_UNITY_LIBS)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${DOV_LIB_UNITY_BATCH})
    endif()
    dov_pch_layer(_layer ${name})
    dov_pch_target(_pch lib ${_layer})
    target_precompile_headers(${name} REUSE_FROM ${_pch})
    if(_qrc)
      set_target_properties(${name} PROPERTIES AUTORCC ON)
    endif()
    dov_start_up_anchor(${name} ${name} ${dir})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# dov_tests(PREFIX DIR DEPS...): one test executable of the .cpp files directly under DIR
# (PREFIX) and one of each subfolder (PREFIX_SUB), so areas link and run apart.
function(dov_tests prefix dir)
  dov_test(${prefix} ${dir} ${ARGN})
  file(GLOB _subs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  foreach(_s ${_subs})
    get_filename_component(_n ${_s} NAME)
    # A subfolder declared on its own beforehand (with fewer libraries) keeps that target.
    if(IS_DIRECTORY ${_s} AND NOT TARGET ${prefix}_${_n})
      dov_test(${prefix}_${_n} ${dir}/${_n} ${ARGN})
    endif()
  endforeach()
endfunction()

# dov_test(NAME DIR DEPS...): one GoogleTest executable of every .cpp under DIR, run by CTest as
# a whole (or in parts, see below). Suites that need an X server (folders ending in xvfb) start
# one of their own in each test process.
function(dov_test name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARGN} test_support GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/${dir})
  target_compile_options(${name} PRIVATE ${DOV_TEST_OPTIONS})
  if(DOVRELIN_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${DOV_TEST_UNITY_BATCH})
    # A fixture in a file's anonymous namespace is no fault once the file is included in a batch.
    if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  dov_pch_layer(_layer ${ARGN})
  dov_pch_target(_pch test ${_layer})
  target_precompile_headers(${name} REUSE_FROM ${_pch})
  # The window suites carry a label, so they can be run on their own (ctest -L xvfb).
  set(_labels)
  if(name MATCHES "_xvfb$")
    set(_labels LABELS xvfb)
  endif()
  if(DOVRELIN_TEST_EACH_CASE)
    # Listing the tests starts the sanitized program: a loaded machine may take longer than the
    # default five seconds. The properties reach each test as one flat list, so no value may hold
    # a semicolon (two variables in one ENVIRONMENT would swallow the properties after it): the
    # second variable goes in through ENVIRONMENT_MODIFICATION.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen ENVIRONMENT_MODIFICATION LANG=set:C.UTF-8
      ${_labels})
    return()
  endif()
  # A suite runs whole in one process, or in DOV_TEST_PARTS_<suite> processes that each take
  # every Nth test (GoogleTest's shards), so no part of a long suite keeps the others waiting.
  set(_parts 1)
  if(DEFINED DOV_TEST_PARTS_${name})
    set(_parts ${DOV_TEST_PARTS_${name}})
  endif()
  math(EXPR _last "${_parts} - 1")
  foreach(_i RANGE ${_last})
    set(_t ${name})
    set(_env QT_QPA_PLATFORM=offscreen LANG=C.UTF-8)
    if(_parts GREATER 1)
      set(_t ${name}:${_i})
      list(APPEND _env GTEST_TOTAL_SHARDS=${_parts} GTEST_SHARD_INDEX=${_i})
    endif()
    add_test(NAME ${_t} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${_t} PROPERTIES ENVIRONMENT "${_env}" ${_labels})
  endforeach()
endfunction()
