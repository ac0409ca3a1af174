# fish completion for corvane: its commands, the commands below profile and reg, the options
# every command takes, and files where a command reads them.
set -l commands scan train explorer watch options register unregister profile reg evaluate explain filter stats
complete -c corvane -f
complete -c corvane -s h -l help -d 'Show the help'
complete -c corvane -l version -n "not __fish_seen_subcommand_from $commands" -d 'Show the version'
complete -c corvane -l output -r -F -n "not __fish_seen_subcommand_from $commands" -d 'Send standard output to FILE'
complete -c corvane -l trace -n "not __fish_seen_subcommand_from $commands" -d 'Keep the trace lines on a terminal'
complete -c corvane -s q -l quiet -n "not __fish_seen_subcommand_from $commands" -d 'Discard standard output'
complete -c corvane -l console -n "not __fish_seen_subcommand_from $commands" -d 'Show windows on the terminal'

complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a scan -d 'Scan the Inbox and move spam'
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a train -d 'Train the filter'
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a explorer -d 'Open the mail client window'
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a watch -d 'Scan whenever mail arrives'
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a options -d 'Show the spam filter options'
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a register -d 'Register the Corvane add-in'
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a unregister -d 'Unregister the Corvane add-in'
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a profile -d 'Manage mail profiles'
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a reg -d 'Export or import the settings'
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a evaluate -d 'How well the filter does on your mail'
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a explain -d "A message's score and its tokens"
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a filter -d 'Score one message for a delivery agent'
complete -c corvane -n "not __fish_seen_subcommand_from $commands" -a stats -d 'The training, its folders and the last scans'

set -l profile_commands list add remove default
complete -c corvane -n "__fish_seen_subcommand_from profile; and not __fish_seen_subcommand_from $profile_commands" -a "$profile_commands"
complete -c corvane -n "__fish_seen_subcommand_from profile; and __fish_seen_subcommand_from add" -a '(__fish_complete_directories)'
set -l reg_commands export import
complete -c corvane -n "__fish_seen_subcommand_from reg; and not __fish_seen_subcommand_from $reg_commands" -a "$reg_commands"
complete -c corvane -n "__fish_seen_subcommand_from reg; and __fish_seen_subcommand_from $reg_commands" -F
complete -c corvane -n "__fish_seen_subcommand_from watch" -l retrain-delay -r -d 'Retrain after S quiet seconds (0: never)'
complete -c corvane -n "__fish_seen_subcommand_from explain" -F
complete -c corvane -n "__fish_seen_subcommand_from explain" -l folder -r -d 'A folder path'
complete -c corvane -n "__fish_seen_subcommand_from explain" -l limit -r -d 'At most N messages'
complete -c corvane -n "__fish_seen_subcommand_from explain" -l json -d 'One JSON object per message'
complete -c corvane -n "__fish_seen_subcommand_from filter" -l score-only -d 'Write only the verdict line'
