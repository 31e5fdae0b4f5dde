# Completes the Turtle that JUCE writes into the LV2 bundle (run after JUCE's own manifest step):
#   cmake -DBUNDLE=<Hushwell.lv2> -DSUPPORT_EMAIL=<address> -DUNITS=<id=unit,...> -P FixLv2Turtle.cmake
# - numbers of ranges, defaults and scale points as decimals (JUCE writes 12000, hosts want a float),
# - the licence, the plug-in class and the maker's e-mail address,
# - units on the parameters that have one (UNITS: LV2 unit names by parameter id, from the
#   product's parameter table),
# - the parameters as control ports after JUCE's own ports, in the processor's order, instead of
#   LV2 properties: hosts' generic controls, automation and scripts work with ports
#   (plugins/Hushwell/lv2/Lv2Instance.h maps them onto the parameters),
# - the sequence ports optional, as JUCE already makes the latency port: hosts that connect only
#   audio and control ports (PipeWire's filter-chain, lv2apply) refuse or misuse a plug-in whose
#   other ports must be connected; the instance stands in for the ones left out,
# - the features JUCE requires (URID map, options, bounded block length) optional: the entry point
#   makes up for a host that offers none,
# - the latency, free-wheeling and enabled ports in a port group of their own, so that a host
#   that reads none of their markings (Audacity 3.2) boxes them apart from the parameters.

if(NOT IS_DIRECTORY "${BUNDLE}")
    message(FATAL_ERROR "FixLv2Turtle: no bundle at '${BUNDLE}'")
endif()

set(dsp_file "${BUNDLE}/dsp.ttl")
file(READ "${dsp_file}" ttl)

function(require pattern what)
    if(NOT ttl MATCHES "${pattern}")
        message(FATAL_ERROR "FixLv2Turtle: ${what} not found in ${dsp_file}; has JUCE's Turtle changed?")
    endif()
endfunction()

# Adds a line after "rdfs:range" in the block of a parameter (up to its blank line), unless the
# block already says `fact`.
function(add_to_parameter id line fact)
    string(FIND "${ttl}" "plug:${id}\n" begin)
    if(begin EQUAL -1)
        message(FATAL_ERROR "FixLv2Turtle: parameter '${id}' not found in ${dsp_file}; has JUCE's Turtle changed?")
    endif()
    string(SUBSTRING "${ttl}" ${begin} -1 rest)
    string(FIND "${rest}" "\n\n" length)
    string(SUBSTRING "${rest}" 0 ${length} block)
    string(FIND "${block}" "${fact}" present)
    if(present EQUAL -1)
        string(REPLACE "\trdfs:range atom:Float ;\n" "\trdfs:range atom:Float ;\n\t${line} ;\n" changed "${block}")
        if(changed STREQUAL block)
            message(FATAL_ERROR "FixLv2Turtle: parameter '${id}' is not a Float; has JUCE's Turtle changed?")
        endif()
        string(SUBSTRING "${ttl}" 0 ${begin} before)
        string(SUBSTRING "${rest}" ${length} -1 after)
        set(ttl "${before}${changed}${after}" PARENT_SCOPE)
    endif()
endfunction()

if(UNITS STREQUAL "")
    message(FATAL_ERROR "FixLv2Turtle: no parameter units given (-DUNITS=id=unit,...)")
endif()
string(REPLACE "," ";" unit_pairs "${UNITS}")
foreach(pair IN LISTS unit_pairs)
    string(REGEX REPLACE "=.*$" "" id "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" unit "${pair}")
    add_to_parameter(${id} "units:unit units:${unit}" "units:unit")
endforeach()

# Whole numbers as decimals ("12000" -> "12000.0"); decimals and exponents are left alone.
string(REGEX REPLACE "((lv2:default|lv2:minimum|lv2:maximum|rdf:value)[ \t]+-?[0-9]+)([ \t;\n])" "\\1.0\\3" ttl "${ttl}")

# Each parameter's block becomes a control port; its facts (range, default, unit, toggle, scale
# points) read the same on a port. The ports are numbered on from JUCE's last one.
if(NOT ttl MATCHES "lv2:symbol \"freq\"")
    string(REGEX MATCHALL "lv2:index [0-9]+" indices "${ttl}")
    set(next_index 0)
    foreach(entry IN LISTS indices)
        string(REGEX REPLACE "lv2:index " "" number "${entry}")
        if(number GREATER_EQUAL next_index)
            math(EXPR next_index "${number} + 1")
        endif()
    endforeach()

    # (Matched without the ";" that ends the line, which a CMake list would split at.)
    string(REGEX MATCHALL "plug:[A-Za-z0-9_]+\n\ta lv2:Parameter" heads "${ttl}")
    if(heads STREQUAL "")
        message(FATAL_ERROR "FixLv2Turtle: no parameters in ${dsp_file}; has JUCE's Turtle changed?")
    endif()
    set(ports "")
    foreach(head IN LISTS heads)
        string(REGEX REPLACE "plug:([A-Za-z0-9_]+)\n.*" "\\1" id "${head}")
        string(APPEND head " ;\n")
        string(FIND "${ttl}" "${head}" begin)
        string(SUBSTRING "${ttl}" ${begin} -1 rest)
        string(FIND "${rest}" " .\n\n" length)
        if(length EQUAL -1)
            message(FATAL_ERROR "FixLv2Turtle: the block of '${id}' has no end; has JUCE's Turtle changed?")
        endif()
        math(EXPR block_length "${length} + 4")
        string(SUBSTRING "${rest}" 0 ${block_length} block)
        string(LENGTH "${head}" head_length)
        math(EXPR facts_length "${length} - ${head_length}")
        string(SUBSTRING "${rest}" ${head_length} ${facts_length} facts)
        string(REGEX MATCH "\trdfs:label (\"[^\"]*\") ;\n" label_line "${facts}")
        if(label_line STREQUAL "")
            message(FATAL_ERROR "FixLv2Turtle: parameter '${id}' has no label; has JUCE's Turtle changed?")
        endif()
        set(label "${CMAKE_MATCH_1}")
        string(REPLACE "${label_line}" "" facts "${facts}")
        string(REPLACE "\trdfs:range atom:Float ;\n" "" facts "${facts}")
        string(REPLACE "\n" "\n\t" facts "${facts}")
        string(APPEND ports " , [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index ${next_index} ;\n"
            "\t\tlv2:symbol \"${id}\" ;\n\t\tlv2:name ${label} ;\n\t${facts} ;\n\t]")
        math(EXPR next_index "${next_index} + 1")
        string(REPLACE "${block}" "" ttl "${ttl}")
    endforeach()

    require("\t\\] ;\n\topts:supportedOption" "the end of the port list")
    string(REPLACE "\t] ;\n\topts:supportedOption" "\t]${ports} ;\n\topts:supportedOption" ttl "${ttl}")
    foreach(access patch:writable patch:readable)
        string(REGEX REPLACE "\t${access}\n(\t\tplug:[A-Za-z0-9_]+ [,;]\n)+" "" ttl "${ttl}")
    endforeach()
endif()

# Both sequence ports (JUCE's "in" and "out") carry the control designation; an atom port has no
# port properties of JUCE's.
if(NOT ttl MATCHES "lv2:designation lv2:control ;\n\t\tlv2:portProperty lv2:connectionOptional")
    # (Matched without the ";" after them, which a CMake list would split at.)
    string(REGEX MATCHALL "atom:AtomPort" atom_ports "${ttl}")
    list(LENGTH atom_ports atom_port_count)
    if(NOT atom_port_count EQUAL 2)
        message(FATAL_ERROR "FixLv2Turtle: ${atom_port_count} atom ports in ${dsp_file} instead of 2; has JUCE's Turtle changed?")
    endif()
    string(REPLACE "\t\tlv2:designation lv2:control ;\n" "\t\tlv2:designation lv2:control ;\n\t\tlv2:portProperty lv2:connectionOptional ;\n"
        ttl "${ttl}")
    string(REGEX MATCHALL "\t\tlv2:portProperty lv2:connectionOptional " marked "${ttl}")
    list(LENGTH marked marked_count)
    if(NOT marked_count EQUAL 2)
        message(FATAL_ERROR "FixLv2Turtle: the sequence ports' designation not found in ${dsp_file}; has JUCE's Turtle changed?")
    endif()
endif()

# JUCE marks its latency, free-wheeling and enabled ports for the host (designations,
# pprop:notOnGUI), and hosts that read those leave them off their settings pages. Audacity 3.2's
# plain page reads neither and makes a row of every control port, in boxes by port group: in a
# group of their own the three come after the parameters' box, "Effect Settings" (the boxes are
# sorted by name), under a name that says whose they are. Ports, indices and symbols stay.
if(NOT ttl MATCHES "plug:host_ports")
    string(REGEX MATCH "\n<[^>\n]+>\n" subject "${ttl}")
    if(subject STREQUAL "")
        message(FATAL_ERROR "FixLv2Turtle: the plug-in's subject not found in ${dsp_file}; has JUCE's Turtle changed?")
    endif()
    string(REPLACE "${subject}"
        "\nplug:host_ports\n\ta pg:Group ;\n\tlv2:name \"Used by the host\" ;\n\tlv2:symbol \"host_ports\" .\n${subject}"
        ttl "${ttl}")
    foreach(symbol latency freeWheeling enabled)
        set(line "\t\tlv2:symbol \"${symbol}\" ;\n")
        string(FIND "${ttl}" "${line}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "FixLv2Turtle: the port '${symbol}' not found in ${dsp_file}; has JUCE's Turtle changed?")
        endif()
        string(REPLACE "${line}" "${line}\t\tpg:group plug:host_ports ;\n" ttl "${ttl}")
    endforeach()
endif()

# What JUCE's wrapper requires of the host, the entry point gives it when a host does not
# (plugins/Hushwell/lv2/Lv2HostOffer.h): optional, so minimal hosts (lv2bench, lv2apply) run it.
if(ttl MATCHES "\tlv2:requiredFeature\n")
    set(required_block "\tlv2:requiredFeature\n\t\turid:map ,\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n")
    set(optional_block "\tlv2:optionalFeature\n\t\tlv2:hardRTCapable ;\n")
    string(FIND "${ttl}" "${required_block}" required_at)
    string(FIND "${ttl}" "${optional_block}" optional_at)
    if(required_at EQUAL -1 OR optional_at EQUAL -1)
        message(FATAL_ERROR "FixLv2Turtle: the plug-in's features not found in ${dsp_file}; has JUCE's Turtle changed?")
    endif()
    string(REPLACE "${required_block}" "" ttl "${ttl}")
    string(REPLACE "${optional_block}"
        "\tlv2:optionalFeature\n\t\tlv2:hardRTCapable ,\n\t\turid:map ,\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n"
        ttl "${ttl}")
endif()

# The plug-in is the one subject of this file that is "a lv2:Plugin".
if(NOT ttl MATCHES "lv2:CompressorPlugin")
    require("\ta lv2:Plugin ;\n" "the plug-in's class")
    string(REPLACE "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , lv2:CompressorPlugin ;\n" ttl "${ttl}")
endif()

require("\tdoap:name [^\n]*\n" "doap:name")
if(NOT ttl MATCHES "doap:license")
    string(REGEX REPLACE "(\tdoap:name [^\n]*\n)" "\\1\tdoap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n" ttl "${ttl}")
endif()

if(SUPPORT_EMAIL STREQUAL "")
    string(REGEX REPLACE "\t*foaf:mbox <> ;\n" "" ttl "${ttl}")
else()
    string(REPLACE "foaf:mbox <> ;" "foaf:mbox <mailto:${SUPPORT_EMAIL}> ;" ttl "${ttl}")
endif()

file(WRITE "${dsp_file}" "${ttl}")
