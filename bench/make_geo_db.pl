#!/usr/bin/perl
# Writes a country database the size and shape of GeoLite2-Country, the same
# networks and records for the same arguments, for timing --geoip and the
# country lists (MaxMind's test databases place a few hundred networks).
#
# usage: make_geo_db.pl OUTPUT.mmdb [NETWORKS]
#
# An IPv6 tree, 24-bit records, IPv4 at ::/96 and its usual aliases, as
# GeoLite2 is; about NETWORKS (default 300,000) IPv4 networks of mixed
# prefix lengths that cover the public space but for one network in fifty
# (the writer joins neighbours of one country: 300,000 give 279,561 nodes).
# Each /8 has a country of its own that 40% of its networks take, as the
# registries hand out blocks. A record holds what a GeoLite2-Country record
# holds: continent, country and registered_country, each with a geoname_id
# and names in eight languages, and the iso_codes (the countries of the
# addresses here are made up, not real).
#
# Needs MaxMind::DB::Writer (Debian: libmaxmind-db-writer-perl).
use strict;
use warnings;

use MaxMind::DB::Writer::Tree;

my ($path, $wanted) = @ARGV;
die "usage: make_geo_db.pl OUTPUT.mmdb [NETWORKS]\n" unless defined $path;
$wanted //= 300_000;

# A fixed generator, so that every Perl writes the same database.
my $state = 20261218;
sub draw {    # 0 <= draw(n) < n
  my ($n) = @_;
  $state = ($state * 1103515245 + 12345) % 2147483648;
  return int($state / 2147483648 * $n);
}

my @codes = split ' ', 'AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB
  BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV BW BY BZ CA CC CD CF CG CH
  CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES
  ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW
  GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI
  KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH
  MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP
  NR NU NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW PY QA RE RO RS RU RW SA
  SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TC TD TF TG TH
  TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF
  WS YE YT ZA ZM ZW';
# The large holders of addresses, as a /8's own country more often.
my @large = qw(US US US US US US CN CN CN JP JP DE DE GB GB KR FR BR CA IT
  AU NL RU IN);
my @continents = qw(AF AN AS EU NA OC SA);
my @languages = qw(de en es fr ja pt-BR ru zh-CN);

sub names {
  my ($name) = @_;
  return { map { $_ => "$name ($_)" } @languages };
}

my %records;
sub record {    # one shared record a country, as the writer stores them once
  my ($code) = @_;
  return $records{$code} //= do {
    my $i = 0;
    $i++ while $codes[$i] ne $code;
    my $continent = $continents[ $i % @continents ];
    my $country = {
      geoname_id => 1_000_000 + $i,
      iso_code => $code,
      names => names("Country $code"),
    };
    {
      continent => {
        code => $continent,
        geoname_id => 6_255_140 + $i % @continents,
        names => names("Continent $continent"),
      },
      country => $country,
      registered_country => {%$country},
    };
  };
}

my %types = (
  continent => 'map', country => 'map', registered_country => 'map',
  names => 'map', code => 'utf8_string', iso_code => 'utf8_string',
  geoname_id => 'uint32', map { $_ => 'utf8_string' } @languages);

my $tree = MaxMind::DB::Writer::Tree->new(
  ip_version => 6,
  record_size => 24,
  database_type => 'GeoLite2-Country',
  languages => \@languages,
  description => { en => 'proxysort bench: made-up countries, real size' },
  map_key_type_callback => sub { $types{ $_[0] } },
  alias_ipv6_to_ipv4 => 1,
  _build_epoch => 1797552000,    # the same bytes every run
);

# Networks as [first address, prefix length]: the /8s of unicast space,
# split at random until there are enough; a network of /24 or longer is
# split again one time in ten, so that a few run to /32.
my @networks =
  map { [ $_ << 24, 8 ] } grep { $_ != 10 && $_ != 127 } 1 .. 223;
while (@networks < $wanted) {
  my $i = draw(scalar @networks);
  my ($first, $bits) = @{ $networks[$i] };
  next if $bits >= 32 || ($bits >= 24 && draw(10) != 0);
  $networks[$i] = [ $first, $bits + 1 ];
  push @networks, [ $first + (1 << (31 - $bits)), $bits + 1 ];
}
my %home = map { $_ => $large[ draw(2) ? draw(scalar @large) : 0 ] } 1 .. 223;
$home{$_} = $codes[ draw(scalar @codes) ] for grep { draw(3) == 0 } 1 .. 223;
for my $network (sort { $a->[0] <=> $b->[0] } @networks) {
  my ($first, $bits) = @$network;
  next if draw(50) == 0;
  my $code = draw(10) < 4 ? $home{ $first >> 24 } : $codes[ draw(scalar @codes) ];
  my $dotted = join '.', map { $first >> $_ & 255 } 24, 16, 8, 0;
  $tree->insert_network("$dotted/$bits", record($code));
}

open my $out, '>:raw', $path or die "make_geo_db.pl: $path: $!\n";
$tree->write_tree($out);
close $out or die "make_geo_db.pl: $path: $!\n";
