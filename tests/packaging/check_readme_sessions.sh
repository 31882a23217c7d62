#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every console session of the README as written and compares what each
# command prints with the lines shown under it.
#
# A session is a ```console block. A line starting with "$ " is a command
# (a line ending in a backslash continues it on the next line); the lines
# after it, up to the next command or the end of the block, are what it
# prints on standard output and standard error together. A line of just
# "..." stands for any number of lines, for what differs from machine to
# machine. Each session runs in one shell, in an empty directory of its own,
# with the build installed into a scratch prefix first on PATH, as
# `make install PREFIX=...` would put it.
# Usage: check_readme_sessions.sh README BUILD_DIR
set -uo pipefail
readme=$(realpath "$1")
build=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

prefix=$scratch/prefix
if ! cmake --install "$build" --prefix "$prefix" --component Unspecified >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  exit 1
fi
rm -f "$build/install_manifest_Unspecified.txt"

mkdir -p "$scratch/home"
export PATH="$prefix/bin:$PATH" HOME="$scratch/home" LC_ALL=C.UTF-8 TERM=dumb
perl -e '
use strict;
use warnings;
my ($readme, $scratch) = @ARGV;
my $mark = "\@\@ end of a README command \@\@";

# Sessions: lists of [command, expected lines].
open(my $in, "<", $readme) or die "cannot read $readme: $!\n";
my (@sessions, $session, $line_no, @starts);
while (my $line = <$in>) {
    $line_no = $.;
    chomp $line;
    if (!defined $session) {
        if ($line =~ /^```console\s*$/) { $session = []; push @starts, $line_no; }
        next;
    }
    if ($line =~ /^```\s*$/) { push @sessions, $session; undef $session; next; }
    if ($line =~ /^\$ (.*)$/) {
        my $command = $1;
        while ($command =~ /\\$/ && defined(my $next = <$in>)) { chomp $next; $command .= "\n" . $next; }
        push @$session, [$command, []];
    } elsif (@$session) {
        push @{$session->[-1][1]}, $line;
    } else {
        die "$readme:$line_no: a console session must start with a \"\$ \" command line\n";
    }
}
die "$readme: a console session is not closed\n" if defined $session;
die "$readme: no console sessions\n" unless @sessions;

my $failed = 0;
for my $n (0 .. $#sessions) {
    my $dir = "$scratch/session-$n";
    mkdir $dir or die "mkdir $dir: $!\n";
    my $script = "exec 2>&1 </dev/null\n";
    $script .= "$_->[0]\nprintf \"%s\\n\" \"$mark\"\n" for @{$sessions[$n]};
    open(my $file, ">", "$dir.sh") or die "cannot write $dir.sh: $!\n";
    print $file $script;
    close $file or die "cannot write $dir.sh: $!\n";
    open(my $sh, "-|", "timeout", "600", "bash", "-c", "cd \"\$1\" && exec bash \"\$2\"", "bash", $dir, "$dir.sh")
        or die "cannot run bash: $!\n";
    my $output = do { local $/; <$sh> };
    close $sh;
    my @printed = split /^\Q$mark\E\n/m, $output, -1;
    for my $i (0 .. $#{$sessions[$n]}) {
        my ($command, $expected) = @{$sessions[$n][$i]};
        my $got = $printed[$i] // "(nothing: the session ended before this command)\n";
        $got .= "\n" if length $got && $got !~ /\n\z/;
        my $pattern = join "", map { $_ eq "..." ? "(?:.*\\n)*?" : quotemeta($_) . "\\n" } @$expected;
        next if $got =~ /\A$pattern\z/;
        $failed = 1;
        my @got = split /\n/, $got, -1;
        pop @got;
        print STDERR "README session at line $starts[$n]: \$ $command\n",
            "expected:\n", map({ "  | $_\n" } @$expected), "printed:\n", map({ "  | $_\n" } @got);
    }
}
print "README: ", scalar(@sessions), " console sessions ran as shown\n" unless $failed;
exit $failed;
' "$readme" "$scratch"
