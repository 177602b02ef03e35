# Precompiled headers for the targets built on Qt. A unit of these spends a
# good third of its time reading the Qt, GoogleTest and standard headers, even
# in a unity batch; a target with several units reads them once into its
# precompiled header instead. Only with unity batches: the file-by-file build
# (-DKESTOVAR_UNITY_BATCH=0) has none, so that it still finds a file that
# misses an include. Not in the fuzz build (clang's headers and ccache would
# need settings of their own there, and it has few Qt units).

# The headers, by the Qt module a target reaches: the ones most units include.
# Every target here reaches Qt Gui.
set(KESTOVAR_PCH_STD <algorithm> <functional> <map> <memory> <string> <vector>)
set(KESTOVAR_PCH_QT_CORE <QString> <QStringList> <QObject> <QFile> <QFileInfo> <QDir>)
set(KESTOVAR_PCH_QT_GUI <QImage> <QPainter> <QColor> <QFont>)
set(KESTOVAR_PCH_QT_WIDGETS
    <QWidget> <QDialog> <QApplication> <QLabel> <QPushButton> <QLineEdit> <QCheckBox> <QComboBox>
    <QSpinBox> <QGroupBox> <QMenu> <QAction> <QVBoxLayout> <QHBoxLayout> <QGridLayout> <QTableWidget>
    <QMdiArea> <QMdiSubWindow> <QKeyEvent> <QMouseEvent>)

# kestovar_links_to(<var> <target> <library>): whether the target links the
# library, itself or through the project's targets it links (Qt's own targets
# are not walked: Qt6::Widgets stands for Gui and Core too).
function(kestovar_links_to var target library)
  set(${var} FALSE PARENT_SCOPE)
  set(seen)
  set(pending ${target})
  list(LENGTH pending left)
  while(left GREATER 0)
    list(POP_FRONT pending current)
    list(LENGTH pending left)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    get_target_property(libs ${current} LINK_LIBRARIES)
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(lib ${libs} ${interface})
      if(lib STREQUAL library)
        set(${var} TRUE PARENT_SCOPE)
        return()
      endif()
      if(NOT lib MATCHES "-NOTFOUND$")
        list(APPEND pending ${lib})
      endif()
    endforeach()
    list(LENGTH pending left)
  endwhile()
endfunction()

# kestovar_compiled_units(<var> <target>): how many units the target compiles
# in unity batches (its sources apart from the batches counted on their own).
function(kestovar_compiled_units var target)
  get_target_property(sources ${target} SOURCES)
  set(count 0)
  foreach(source ${sources})
    if(source MATCHES "\\.(cpp|cxx|cc)$")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  math(EXPR units "(${count} + ${KESTOVAR_UNITY_BATCH} - 1) / ${KESTOVAR_UNITY_BATCH}")
  set(${var} ${units} PARENT_SCOPE)
endfunction()

# kestovar_precompile_qt_target(<target>): gives the target a precompiled
# header of what it reaches (Qt Gui, Widgets, Test, GoogleTest), when it is
# built on Qt's Gui and compiles more than one batch of its own: for one,
# building the header costs what reading it would. A target that sets
# DISABLE_PRECOMPILE_HEADERS keeps none.
function(kestovar_precompile_qt_target target)
  kestovar_links_to(gui ${target} Qt6::Gui)
  kestovar_links_to(widgets ${target} Qt6::Widgets)
  get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
  if(disabled OR (NOT gui AND NOT widgets))
    return()
  endif()
  kestovar_compiled_units(units ${target})
  if(units LESS 2)
    return()
  endif()
  set(headers ${KESTOVAR_PCH_STD} ${KESTOVAR_PCH_QT_CORE} ${KESTOVAR_PCH_QT_GUI})
  if(widgets)
    list(APPEND headers ${KESTOVAR_PCH_QT_WIDGETS})
  endif()
  kestovar_links_to(qttest ${target} Qt6::Test)
  if(qttest)
    list(APPEND headers <QTest>)
  endif()
  kestovar_links_to(gtest ${target} GTest::gtest)
  if(gtest)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  kestovar_links_to(gmock ${target} GTest::gmock)
  if(gmock)
    list(APPEND headers <gmock/gmock.h>)
  endif()
  list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
  list(TRANSFORM headers APPEND ">")
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# kestovar_precompile_qt_targets(<dirs...>): every library and program defined
# in the folders, and below them, that is built on Qt gets its precompiled header.
function(kestovar_precompile_qt_targets)
  if(KESTOVAR_UNITY_BATCH LESS_EQUAL 0 OR KESTOVAR_FUZZ OR NOT KESTOVAR_PRECOMPILE_HEADERS)
    return()
  endif()
  foreach(dir ${ARGN})
    kestovar_targets_below(targets ${dir})
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        kestovar_precompile_qt_target(${target})
      endif()
    endforeach()
  endforeach()
endfunction()
