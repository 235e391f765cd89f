# fish completion for selfdoc: sub-commands, their options, option values
# and file names.

set -l text_commands pack unpack info render export

function __selfdoc_no_command
    not __fish_seen_subcommand_from pack unpack info render export help
end

# The main command.
complete -c selfdoc -n __selfdoc_no_command -a pack -d 'make a document image from a text'
complete -c selfdoc -n __selfdoc_no_command -a unpack -d 'write the stored text of a document'
complete -c selfdoc -n __selfdoc_no_command -a info -d 'describe a document without showing it'
complete -c selfdoc -n __selfdoc_no_command -a render -d 'print a screen without a terminal'
complete -c selfdoc -n __selfdoc_no_command -a export -d 'write a web page that shows a document'
complete -c selfdoc -n __selfdoc_no_command -a help -d 'show the help of selfdoc or of a command'
complete -c selfdoc -s h -l help -d 'show the help and exit'
complete -c selfdoc -n __selfdoc_no_command -l version -d 'show the version and exit'
complete -c selfdoc -n __selfdoc_no_command -l ice -d 'attribute bit 7 as a bright background'
complete -c selfdoc -n __selfdoc_no_command -s X -l keep-screen -d 'leave the last screen at exit'
complete -c selfdoc -n __selfdoc_no_command -s N -l line-numbers -d 'number the lines'
complete -c selfdoc -n __selfdoc_no_command -l attribute -x -d 'the colour of a text (two hexadecimal digits)'
complete -c selfdoc -n __selfdoc_no_command -l mouse -d 'the mouse wheel scrolls'
complete -c selfdoc -n __selfdoc_no_command -l follow -d 'follow the end of a growing text'
complete -c selfdoc -n __selfdoc_no_command -s e -l quit-at-eof -d 'leave a text at a forward key at its end'
complete -c selfdoc -n __selfdoc_no_command -s E -l quit-at-first-eof -d 'leave a text when a forward key reaches its end'
complete -c selfdoc -n __selfdoc_no_command -l pager-keys -d "a document read with a text's keys"
complete -c selfdoc -n __selfdoc_no_command -l max-input -x -d 'the most of a stream kept (500M, 2G)'
complete -c selfdoc -n __selfdoc_no_command -s F -l quit-if-one-screen -d 'a text that fits one screen is written out'
complete -c selfdoc -n __selfdoc_no_command -l lpt1 -x -a '(__fish_complete_command)' -d 'print command for LPT1'
complete -c selfdoc -n __selfdoc_no_command -l lpt2 -x -a '(__fish_complete_command)' -d 'print command for LPT2'
complete -c selfdoc -n __selfdoc_no_command -l allow-commands -d "run a document's commands without asking"
complete -c selfdoc -n __selfdoc_no_command -l no-commands -d "never run a document's commands"
complete -c selfdoc -n "__selfdoc_no_command; or __fish_seen_subcommand_from render" -l mono -d 'the monochrome screen'
complete -c selfdoc -n "__selfdoc_no_command; or __fish_seen_subcommand_from render" -l pc-keys -d "the PC's keys alone"

# How a text file is read: the main command and every sub-command but help.
set -l reads_text "__selfdoc_no_command; or __fish_seen_subcommand_from $text_commands"
complete -c selfdoc -n $reads_text -l plain -d 'show the tildes of a text as they are'
complete -c selfdoc -n $reads_text -l markup -d 'take the tildes of a text as markup'
complete -c selfdoc -n $reads_text -l cp437 -d 'take a text as code page 437'
complete -c selfdoc -n $reads_text -l tabs -x -a '0 2 4 8' -d 'tab stops every N columns'
complete -c selfdoc -n $reads_text -l ansi -d 'draw a text as ANSI art'
complete -c selfdoc -n $reads_text -l raw -d 'show the escape bytes of ANSI art as glyphs'
complete -c selfdoc -n $reads_text -l columns -x -a '80 132 160' -d 'draw ANSI art N columns wide'
complete -c selfdoc -n "__selfdoc_no_command; or __fish_seen_subcommand_from unpack info render export" -l text -d 'take any file as a text'

# The sub-commands.
complete -c selfdoc -n "__fish_seen_subcommand_from pack unpack render export" -s o -l output -r -d 'the file to write'
complete -c selfdoc -n "__fish_seen_subcommand_from pack" -l title -x -d 'the title row'
complete -c selfdoc -n "__fish_seen_subcommand_from pack" -l attribute -x -d 'the text colour, two hexadecimal digits'
complete -c selfdoc -n "__fish_seen_subcommand_from pack" -l notice -x -d "the notice's owner lines"
complete -c selfdoc -n "__fish_seen_subcommand_from pack" -l native -d 'write a Linux program that shows the document'
complete -c selfdoc -n "__fish_seen_subcommand_from pack" -l web -d 'write a web page that shows the document'
complete -c selfdoc -n "__fish_seen_subcommand_from pack" -l windows -d 'add the Windows viewer: also shows itself on Windows'
complete -c selfdoc -n "__fish_seen_subcommand_from pack" -l replace -d 'only count the characters stored as "?"'
complete -c selfdoc -n "__fish_seen_subcommand_from pack" -l split -d 'a text too large for one image becomes numbered images'
complete -c selfdoc -n "__fish_seen_subcommand_from unpack" -l utf8 -d 'UTF-8 with LF line ends'
complete -c selfdoc -n "__fish_seen_subcommand_from render" -l keys -x -d 'a key script'
complete -c selfdoc -n "__fish_seen_subcommand_from render" -l format -x -a 'text ansi ansi256 html png' -d 'the form of the screen'
complete -c selfdoc -n "__fish_seen_subcommand_from render" -l whole -d 'the whole document from its top'
complete -c selfdoc -n "__fish_seen_subcommand_from render export" -l font -x -a '80x25 80x50 topaz topaz+ topaz500 topaz500+ microknight microknight+ mosoul pot-noodle terminus' -d 'the font that draws art'
complete -c selfdoc -n "__fish_seen_subcommand_from render export" -l aspect -x -a 'square legacy' -d 'the shape of the pixels'
complete -c selfdoc -n "__fish_seen_subcommand_from render" -l scale -x -a '1 2 3 4' -d 'device pixels a pixel'
complete -c selfdoc -n "__fish_seen_subcommand_from render export" -l vga -d '9-pixel character columns'
complete -c selfdoc -n "__fish_seen_subcommand_from render export" -l ice -d 'attribute bit 7 as a bright background'
complete -c selfdoc -n "__fish_seen_subcommand_from render" -l size -x -a '80x24 80x25 100x30' -d 'the terminal to emulate'
complete -c selfdoc -n "__fish_seen_subcommand_from help" -f -a "$text_commands"
