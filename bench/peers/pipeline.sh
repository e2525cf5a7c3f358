#!/bin/sh
# The shell pipeline a user would write instead: tokens one a line, keep
# a.b.c.d:port entries of the three groups tagged with their rank, sort by
# rank then address (highest first), and print them with CR LF.
export LC_ALL=C
ip='\([0-9]*\)\.\([0-9]*\)\.\([0-9]*\)\.\([0-9]*\)'
tr -s ' \t\r\v\f' '\n' <incoming.txt |
  sed -n -e "s/^$ip:8080.*/1.\1.\2.\3.\4.8080/p;t" \
    -e "s/^$ip:80.*/2.\1.\2.\3.\4.80/p;t" \
    -e "s/^$ip:3128.*/3.\1.\2.\3.\4.3128/p" |
  sort -t. -k1,1n -k2,2nr -k3,3nr -k4,4nr -k5,5nr |
  sed 's/^[0-9]\.\(.*\)\.\([0-9]*\)$/\1:\2\r/' >New_proxy_list.txt
