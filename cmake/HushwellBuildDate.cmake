# The build date every compiler of this build sees: the release day of the version, midnight UTC.
# GCC takes __DATE__ and __TIME__ from SOURCE_DATE_EPOCH, and JUCE's juce_core compiles both into
# every binary (Time::getCompilationDate), so two builds of one version give the same bytes. ccache
# hashes the date wherever "__DATE__" appears, which is in every source that includes juce_core (a
# comment in juce_Time.h): with the date fixed, its cache keeps hitting from one day to the next.
#   hushwell_use_release_date_for_compilers(<YYYY-MM-DD> <launcher program, e.g. ccache, or none>)
# sets CMAKE_C_COMPILER_LAUNCHER and CMAKE_CXX_COMPILER_LAUNCHER, and HUSHWELL_SOURCE_DATE_EPOCH.

# Seconds from 1970-01-01 to the given day at 00:00 UTC (the proleptic Gregorian calendar).
function(hushwell_epoch_of_date date out_var)
    if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "release date \"${date}\" is not YYYY-MM-DD")
    endif()
    set(year ${CMAKE_MATCH_1})
    set(month ${CMAKE_MATCH_2})
    set(day ${CMAKE_MATCH_3})
    # Leading zeros off, so that no number reads as octal.
    string(REGEX REPLACE "^0+([0-9])" "\\1" month "${month}")
    string(REGEX REPLACE "^0+([0-9])" "\\1" day "${day}")
    if(month LESS 1 OR month GREATER 12 OR day LESS 1 OR day GREATER 31 OR year LESS 1970)
        message(FATAL_ERROR "release date \"${date}\" is no day after 1970")
    endif()
    # Days from the civil date: the year counted from March, so that February's leap day comes last.
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR shifted_month "${month} + 9")
    else()
        math(EXPR shifted_month "${month} - 3")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR seconds "(${era} * 146097 + ${day_of_era} - 719468) * 86400")
    set(${out_var} ${seconds} PARENT_SCOPE)
endfunction()

function(hushwell_use_release_date_for_compilers date launcher)
    hushwell_epoch_of_date("${date}" epoch)
    set(command ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch})
    if(launcher) # not "...-NOTFOUND"
        list(APPEND command ${launcher})
    endif()
    set(CMAKE_C_COMPILER_LAUNCHER ${command} PARENT_SCOPE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${command} PARENT_SCOPE)
    set(HUSHWELL_SOURCE_DATE_EPOCH ${epoch} PARENT_SCOPE)
endfunction()
